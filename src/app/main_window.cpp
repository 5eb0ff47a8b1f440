#include "app/main_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <QStyleFactory>
#include <QWindow>
#include <QApplication>
#include <QPointer>
#include <QProxyStyle>

#include "app/artwork.h"
#include "app/offer_view.h"
#include "app/qt_text.h"
#include "pricelist/format.h"

namespace kalkulo {

namespace {

// How the window settles after it is first shown: checked every tick, for
// 10 ticks after its frame is first seen, or 50 when it never gets one.
constexpr auto SettlingTick = std::chrono::milliseconds(100);
constexpr int SettledTicks = 10;
constexpr int UnframedTicks = 50;
// Between the tree and a widget docked below it.
constexpr int DockGap = 6;
// Between two buttons of the button band.
constexpr int ButtonBandSpacing = 8;
// The room a remembered window needs above its client area, for a title bar.
constexpr int TitleBarRoom = 24;

template <typename W>
W* place(QWidget* parent, const char* name, int x, int y, int w, int h, const QFont* font) {
  auto* widget = new W(parent);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(x, y, w, h);
  if (font) widget->setFont(*font);
  return widget;
}

// The wheel changes a selector only while it has the focus; over an
// unfocused one it does nothing.
class WheelOnlyWithFocus : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Wheel) {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget && !widget->hasFocus()) {
        event->ignore();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

// A selector for assistive technology: named by its frame's caption (its
// accessible name), its value the selected item. (Qt names a drop-down list
// by its selected item on Linux and leaves its caption to a label relation,
// which a frame that only draws does not give.)
class NamedSelectorAccessible : public QAccessibleWidget {
 public:
  explicit NamedSelectorAccessible(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return combo()->accessibleName();
    if (t == QAccessible::Value) return combo()->currentText();
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return 1; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && child->object() == combo()->view() ? 0 : -1;
  }
  QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
  void doAction(const QString& name) override {
    if (name == showMenuAction() || name == pressAction()) {
      combo()->showPopup();
    } else {
      QAccessibleWidget::doAction(name);
    }
  }

 private:
  QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* namedSelectorFactory(const QString& className, QObject* object) {
  if (className != QLatin1String("QComboBox") || !object || !object->isWidgetType()) return nullptr;
  auto* combo = static_cast<QComboBox*>(object);
  if (combo->accessibleName().isEmpty()) return nullptr;
  return new NamedSelectorAccessible(combo);
}

// The open list as wide as its longest item (never narrower than the
// control), with a scroll bar when it holds more items than it shows.
void fitListToItems(QComboBox* combo) {
  QAbstractItemView* list = combo->view();
  const QFontMetrics metrics(list->font());
  int widest = 0;
  for (int i = 0; i < combo->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
  const int scrollBar = combo->count() > combo->maxVisibleItems() ? list->verticalScrollBar()->sizeHint().width() : 0;
  list->setMinimumWidth(std::max(combo->width(), widest + scrollBar + 2 * list->frameWidth() + 16));
}

// The application's style, but a drop-down list opens as a plain list
// below its control rather than as a menu over it.
class ListPopupStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// One for all selectors, owned by the application.
QStyle* listPopupStyle() {
  static QPointer<QStyle> style;
  if (!style) {
    style = new ListPopupStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(qApp);
  }
  return style;
}

QComboBox* dropDownList(QWidget* parent, const char* name, int x, int y, int w, int h, const QFont* font,
                        std::u16string_view caption) {
  auto* combo = place<QComboBox>(parent, name, x, y, w, h, font);
  combo->setFocusPolicy(Qt::StrongFocus);
  combo->installEventFilter(new WheelOnlyWithFocus(combo));
  combo->setEditable(false);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setMaxVisibleItems(16);
  // The list opens below the control, as a plain list; names are never
  // shortened in it.
  combo->setStyle(listPopupStyle());
  combo->view()->setTextElideMode(Qt::ElideNone);
  combo->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QObject::connect(combo->model(), &QAbstractItemModel::rowsInserted, combo, [combo] { fitListToItems(combo); });
  QObject::connect(combo->model(), &QAbstractItemModel::rowsRemoved, combo, [combo] { fitListToItems(combo); });
  // Assistive technology names the selector by its frame's caption.
  if (!caption.empty()) combo->setAccessibleName(toQString(caption));
  return combo;
}

QGroupBox* frame(QWidget* parent, const char* name, int x, int y, int w, int h, const QString& caption,
                 const QFont* font) {
  auto* box = place<QGroupBox>(parent, name, x, y, w, h, font);
  box->setTitle(caption);
  // The caption sits in the top edge of the frame, on the window's colour.
  box->setStyleSheet(QStringLiteral(
      "QGroupBox { border: 1px solid palette(mid); border-radius: 3px; margin-top: 6px; }"
      "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 7px;"
      " padding: 0px 2px; background-color: palette(window); }"));
  // Frames only draw: clicks go to the controls that lie under them.
  box->setAttribute(Qt::WA_TransparentForMouseEvents);
  box->setFocusPolicy(Qt::NoFocus);
  return box;
}

void addItems(QComboBox* combo, std::initializer_list<const char*> items) {
  for (const char* item : items) combo->addItem(QString::fromLatin1(item));
}

}  // namespace

MainWindow::MainWindow(const Fonts& fonts, int left, int top, int width, int height)
    : QWidget(nullptr), clientSize_(width, height) {
  static const bool selectorsNamed = [] {
    QAccessible::installFactory(namedSelectorFactory);
    return true;
  }();
  Q_UNUSED(selectorsNamed);
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(toQString(AppTitle));
  setWindowIcon(programIcon());
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  // The given size is the default and the smallest one; the window grows.
  setMinimumSize(width, height);
  resize(width, height);
  // The screen that holds the wanted corner, or the primary one. The frame
  // is counted once it is known (showEvent, moveEvent).
  const QScreen* screen = QGuiApplication::screenAt(QPoint(left, top));
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    move(placeOnScreen(QPoint(left, top), frameGeometry().size(), screen->availableGeometry()));
  } else {
    move(left, top);
  }

  // The controls stand on the client area, which scrolls when the screen
  // is smaller than the window; it fills the window exactly otherwise.
  scrollClient_ = new QScrollArea(this);
  scrollClient_->setObjectName(QStringLiteral("scrollClient"));
  scrollClient_->setFrameShape(QFrame::NoFrame);
  scrollClient_->setFocusPolicy(Qt::NoFocus);
  scrollClient_->setGeometry(0, 0, width, height);
  client_ = new QWidget;
  client_->setObjectName(QStringLiteral("clientArea"));
  client_->setMinimumSize(width, height);
  client_->resize(width, height);
  scrollClient_->setWidgetResizable(true);
  scrollClient_->setWidget(client_);
  QWidget* const area = client_;

  const QFont* controls = &fonts.controls;
  const QFont* captions = &fonts.captions;
  const QFont* none = nullptr;

  buttonTransport = place<QPushButton>(area, "buttonTransport", 410, 40, 130, 30, controls);
  buttonTransport->setText(toQString(OwnTransportCaption));
  buttonTransport->setAutoDefault(false);
  // A toggle named by what it chooses; assistive technology reads its state
  // (pressed: by bus) and the mode as its description.
  buttonTransport->setCheckable(true);
  buttonTransport->setAccessibleName(toQString(TransportCaption));
  buttonTransport->setAccessibleDescription(toQString(OwnTransportCaption));
  comboResort = dropDownList(area, "comboResort", 600, 40, 130, 30, controls, ResortCaption);
  comboHouse = dropDownList(area, "comboHouse", 600, 110, 130, 30, controls, HouseCaption);
  comboMonth = dropDownList(area, "comboMonth", 790, 40, 130, 30, controls, MonthCaption);
  comboShift = dropDownList(area, "comboShift", 790, 110, 130, 30, controls, ShiftCaption);
  frameGroupAccommodation = frame(area, "frameGroupAccommodation", 580, 10, 170, 150, {}, none);
  frameGroupPeriod = frame(area, "frameGroupPeriod", 770, 10, 170, 150, {}, none);
  frameGroupTransport = frame(area, "frameGroupTransport", 390, 10, 170, 150, {}, none);
  frameAdults = frame(area, "frameAdults", 250, 10, 110, 50, toQString(AdultsCaption), captions);
  comboDeparture = dropDownList(area, "comboDeparture", 410, 110, 130, 30, controls, DepartureCaption);
  frameChildren6to12 = frame(area, "frameChildren6to12", 250, 60, 110, 50, toQString(Children6to12Caption), captions);
  frameChildrenUnder6 = frame(area, "frameChildrenUnder6", 250, 110, 110, 50, toQString(ChildrenUnder6Caption), captions);
  frameTransport = frame(area, "frameTransport", 400, 20, 150, 60, toQString(TransportCaption), captions);
  frameDeparture = frame(area, "frameDeparture", 400, 90, 150, 60, toQString(DepartureCaption), captions);
  frameResort = frame(area, "frameResort", 590, 20, 150, 60, toQString(ResortCaption), captions);
  frameHouse = frame(area, "frameHouse", 590, 90, 150, 60, toQString(HouseCaption), captions);
  frameMonth = frame(area, "frameMonth", 780, 20, 150, 70, toQString(MonthCaption), captions);
  frameShift = frame(area, "frameShift", 780, 90, 150, 60, toQString(ShiftCaption), captions);

  treeOffers = place<QTreeWidget>(area, "treeOffers", 10, 170, 950, 420, controls);
  treeOffers->setAccessibleName(toQString(OffersName));
  treeOffers->setHeaderHidden(true);
  treeOffers->setColumnCount(1);
  treeOffers->setRootIsDecorated(true);
  treeOffers->setItemsExpandable(true);
  treeOffers->setUniformRowHeights(true);
  treeOffers->setSelectionMode(QAbstractItemView::SingleSelection);
  treeOffers->setEditTriggers(QAbstractItemView::NoEditTriggers);
  treeOffers->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  // Dotted lines between the items and at the root, with +/- buttons.
  if (QStyle* lines = QStyleFactory::create(QStringLiteral("Windows"))) {
    lines->setParent(treeOffers);
    treeOffers->setStyle(lines);
  }
  // The selection stays highlighted when the tree loses the focus.
  QPalette palette = treeOffers->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  treeOffers->setPalette(palette);

  comboAdults = dropDownList(area, "comboAdults", 300, 30, 50, 20, none, AdultsCaption);
  addItems(comboAdults, {"6", "5", "4", "3", "2", "1"});
  comboChildren6to12 = dropDownList(area, "comboChildren6to12", 300, 80, 50, 20, none, Children6to12Caption);
  addItems(comboChildren6to12, {"3", "2", "1", "0"});
  comboChildrenUnder6 = dropDownList(area, "comboChildrenUnder6", 300, 130, 50, 20, none, ChildrenUnder6Caption);
  addItems(comboChildrenUnder6, {"3", "2", "1", "0"});

  imageLogo = place<QLabel>(area, "imageLogo", 20, 20, 207, 135, none);
  imageLogo->setTextFormat(Qt::PlainText);
  imageLogo->setAccessibleName(toQString(LogoName));

  offerView = new OfferView(*treeOffers, *this);

  // Tab follows the screen from left to right: the party, transport and
  // departure, accommodation, period, then the result tree.
  QWidget* const order[] = {comboAdults, comboChildren6to12, comboChildrenUnder6, buttonTransport, comboDeparture,
                            comboResort,  comboHouse,         comboMonth,          comboShift,      treeOffers};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  textDisclaimer = place<QLabel>(area, "textDisclaimer", 650, 590, 320, 10, &fonts.note);
  textDisclaimer->setTextFormat(Qt::PlainText);
  textDisclaimer->setText(toQString(Disclaimer));

  // The status line in the captions' font at the bottom left, beside the
  // disclaimer; an icon before the text marks a state that is not current.
  const int statusHeight = std::max(10, QFontMetrics(fonts.captions).height());
  iconStatus = place<QLabel>(area, "iconStatus", StatusLeft, height - statusHeight, statusHeight, statusHeight, none);
  iconStatus->hide();
  textStatus = place<QLabel>(area, "textStatus", StatusLeft + statusHeight + StatusIconGap, height - statusHeight, 0,
                             statusHeight, captions);
  textStatus->setTextFormat(Qt::PlainText);
  // The band of buttons above the tree, empty (and hidden) until a button
  // is added; the buttons stand from the left.
  buttonBand_ = new QWidget(area);
  buttonBand_->setObjectName(QStringLiteral("bandButtons"));
  auto* row = new QHBoxLayout(buttonBand_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(ButtonBandSpacing);
  row->addStretch(1);
  buttonBand_->hide();

  client_->installEventFilter(this);
  layoutClient();
}

void MainWindow::addBandButton(QPushButton* button) {
  auto* row = static_cast<QHBoxLayout*>(buttonBand_->layout());
  button->setParent(buttonBand_);
  button->setMinimumHeight(SelectorHeight);
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  button->resize(button->sizeHint().expandedTo(QSize(0, SelectorHeight)));
  row->insertWidget(row->count() - 1, button);
  buttonBand_->show();
  layoutClient();
}

void MainWindow::layoutClient() {
  const int width = client_->width();
  const int height = client_->height();
  // The disclaimer keeps its line at the bottom right. At 6 pt the sentence
  // is wider than the 320 pixels it is given at 650; it then grows to the
  // left as far as its text needs.
  const int needed = textDisclaimer->fontMetrics().horizontalAdvance(textDisclaimer->text()) + 2;
  if (needed > 320) {
    textDisclaimer->setGeometry(width - DisclaimerRightMargin - needed, height - 10, needed, 10);
  } else {
    textDisclaimer->setGeometry(width - 320, height - 10, 320, 10);
  }
  // The status line at the bottom left, as high as its font needs: the
  // tree gives up what it needs beyond the disclaimer's 10 pixels.
  const int statusHeight = textStatus->height();
  const int statusTop = height - statusHeight;
  iconStatus->move(StatusLeft, statusTop);
  const int textLeft = StatusLeft + statusHeight + StatusIconGap;
  textStatus->setGeometry(textLeft, statusTop, std::max(0, textDisclaimer->x() - StatusGap - textLeft), statusHeight);

  // The tree's area: below the band, the whole width (10 pixels either
  // side), down to the bottom line; a line at its top and a docked widget
  // at its bottom take their part of it.
  QRect area(10, 170, width - 20, std::min(height - 10, statusTop) - 170);
  if (buttonBand_ && !buttonBand_->isHidden()) {
    buttonBand_->setGeometry(area.x(), area.y(), area.width(), SelectorHeight);
    area.setTop(area.top() + SelectorHeight + DockGap);
  }
  if (treeAreaLine_ && !treeAreaLine_->isHidden()) {
    const int lineHeight = treeAreaLine_->sizeHint().height();
    treeAreaLine_->setGeometry(area.x(), area.y(), area.width(), lineHeight);
    area.setTop(area.top() + lineHeight);
  }
  if (docked_) {
    const int dockHeight = std::clamp(dockedHeight_, 0, std::max(0, area.height() - MinimumTreeHeight - DockGap));
    docked_->setGeometry(area.x(), area.bottom() + 1 - dockHeight, area.width(), dockHeight);
    area.setBottom(area.bottom() - dockHeight - DockGap);
  }
  treeOffers->setGeometry(area);
}

void MainWindow::setTreeAreaLine(QWidget* line) {
  treeAreaLine_ = line;
  layoutClient();
}

void MainWindow::setDocked(QWidget* widget, int height) {
  if (docked_ && docked_ != widget) docked_->hide();
  docked_ = widget;
  dockedHeight_ = widget ? height : 0;
  // The window grows by as much as the screen has room for, downwards and
  // then upwards, and gives that back when nothing is docked any more.
  const bool maximised = windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
  if (widget && grownForDock_ == 0 && !maximised) {
    const QScreen* screen = this->screen();
    const QRect available = screen ? screen->availableGeometry() : frameGeometry();
    const int below = std::max(0, available.bottom() - frameGeometry().bottom());
    const int above = std::max(0, frameGeometry().top() - available.top());
    grownForDock_ = std::min(below + above, height + DockGap);
    movedForDock_ = std::max(0, grownForDock_ - below);
    if (grownForDock_ > 0) {
      setGeometry(geometry().adjusted(0, -movedForDock_, 0, grownForDock_ - movedForDock_));
    }
  } else if (!widget && grownForDock_ > 0) {
    const int grown = std::min(grownForDock_, this->height() - minimumHeight());
    const int moved = std::min(movedForDock_, grown);
    grownForDock_ = 0;
    movedForDock_ = 0;
    if (!maximised) setGeometry(geometry().adjusted(0, moved, 0, moved - grown));
  }
  if (widget) {
    widget->setParent(client_);
    widget->show();
  }
  layoutClient();
}

WindowGeometry MainWindow::geometryToRemember() const {
  // Without the room it took for a docked widget.
  const QRect normal = normalGeometry().adjusted(0, movedForDock_, 0, movedForDock_ - grownForDock_);
  return WindowGeometry{normal, isMaximized()};
}

bool MainWindow::restore(const WindowGeometry& geometry) {
  QList<QRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) screens << screen->availableGeometry();
  if (!fitsScreens(geometry.normal, clientSize_, screens, TitleBarRoom)) return false;
  setGeometry(geometry.normal);
  if (geometry.maximised) setWindowState(windowState() | Qt::WindowMaximized);
  return true;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == client_ && event->type() == QEvent::Resize) layoutClient();
  return QWidget::eventFilter(watched, event);
}

void MainWindow::centreOnPointerScreen() {
  const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect available = screen->availableGeometry();
  const QMargins frame = windowFrame();
  const QSize outer = size().grownBy(frame);
  const QPoint corner(available.x() + (available.width() - outer.width()) / 2,
                      available.y() + (available.height() - outer.height()) / 2);
  // A top-level window moves by its frame's corner.
  move(placeOnScreen(corner, outer, available));
}

QPoint placeOnScreen(QPoint wanted, QSize outer, const QRect& available) {
  auto axis = [](int at, int size, int first, int room) {
    if (at + size > first + room) at = first + room - size;
    return std::max(at, first);
  };
  return QPoint(axis(wanted.x(), outer.width(), available.x(), available.width()),
                axis(wanted.y(), outer.height(), available.y(), available.height()));
}

void MainWindow::setInitialControlStates(SelectionState& selection) {
  // Selections made by the program raise no control event (activated is
  // emitted only for the user's choices).
  comboAdults->setCurrentIndex(4);
  comboChildren6to12->setCurrentIndex(3);
  comboChildrenUnder6->setCurrentIndex(3);
  selection.byBus = false;
  showTransport(selection.byBus);
  const QPixmap logo = logoPixmap();
  imageLogo->setPixmap(logo);
  if (!logo.isNull()) imageLogo->resize(logo.size());
}

void MainWindow::showTransport(bool byBus) {
  const QString mode = toQString(byBus ? BusCaption : OwnTransportCaption);
  buttonTransport->setChecked(byBus);
  buttonTransport->setText(mode);
  buttonTransport->setAccessibleDescription(mode);
  frameDeparture->setVisible(byBus);
  comboDeparture->setVisible(byBus);
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (placed_) return;
  placed_ = true;
  fitToScreen();
  settling_ = new QTimer(this);
  settling_->setInterval(SettlingTick);
  connect(settling_, &QTimer::timeout, this, &MainWindow::settlingTick);
  settling_->start();
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  fitWhileSettling();
}

QMargins MainWindow::windowFrame() const {
  // The native window's, which is read again when the window manager
  // changes the frame; the widget's own record of it can lag behind.
  const QWindow* native = windowHandle();
  return native ? native->frameMargins() : QMargins();
}

void MainWindow::fitWhileSettling() {
  if (settling_ && settling_->isActive() && !windowFrame().isNull()) fitToScreen();
}

void MainWindow::settlingTick() {
  ++settlingTicks_;
  if (framedAtTick_ < 0 && !windowFrame().isNull()) framedAtTick_ = settlingTicks_;
  fitWhileSettling();
  // Without a window manager's frame the first fit stands.
  const bool settled = framedAtTick_ >= 0 ? settlingTicks_ - framedAtTick_ >= SettledTicks : settlingTicks_ >= UnframedTicks;
  if (settled) settling_->stop();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (scrollClient_) scrollClient_->setGeometry(rect());
}

void MainWindow::fitToScreen() {
  const QScreen* screen = this->screen();
  if (!screen) return;
  if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  const QRect available = screen->availableGeometry();
  const QMargins frame = windowFrame();
  // A screen smaller than the window: the window as large as the screen
  // allows, its client area scrolling inside it.
  const QSize room = available.size().shrunkBy(frame).expandedTo(QSize(1, 1));
  setMinimumSize(clientSize_.boundedTo(room));
  const QSize size = this->size().boundedTo(room);
  if (size != this->size()) resize(size);
  const QPoint corner = geometry().topLeft() - QPoint(frame.left(), frame.top());
  const QPoint at = placeOnScreen(corner, size.grownBy(frame), available);
  if (at != corner) setGeometry(QRect(at + QPoint(frame.left(), frame.top()), size));
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  emit closeRequested();
}

std::u16string selectorText(const QComboBox& combo) {
  if (combo.currentIndex() < 0) return {};
  return fromQString(combo.currentText());
}

}  // namespace kalkulo
