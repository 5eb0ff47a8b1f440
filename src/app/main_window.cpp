#include "app/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <QStyleFactory>

#include "app/artwork.h"
#include "app/offer_view.h"
#include "app/qt_text.h"
#include "pricelist/format.h"

namespace kalkulo {

namespace {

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

QComboBox* dropDownList(QWidget* parent, const char* name, int x, int y, int w, int h, const QFont* font) {
  auto* combo = place<QComboBox>(parent, name, x, y, w, h, font);
  combo->setFocusPolicy(Qt::StrongFocus);
  combo->installEventFilter(new WheelOnlyWithFocus(combo));
  combo->setEditable(false);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setMaxVisibleItems(16);
  // The list opens below the control, as a plain list.
  combo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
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

MainWindow::MainWindow(const Fonts& fonts, int left, int top, int width, int height) : QWidget(nullptr) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(toQString(AppTitle));
  setWindowIcon(programIcon());
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFixedSize(width, height);
  // The screen that holds the wanted corner, or the primary one.
  const QScreen* screen = QGuiApplication::screenAt(QPoint(left, top));
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    move(placeOnScreen(QPoint(left, top), frameGeometry().size(), screen->availableGeometry()));
  } else {
    move(left, top);
  }

  const QFont* controls = &fonts.controls;
  const QFont* captions = &fonts.captions;
  const QFont* none = nullptr;

  buttonTransport = place<QPushButton>(this, "buttonTransport", 410, 40, 130, 30, controls);
  buttonTransport->setText(toQString(OwnTransportCaption));
  buttonTransport->setAutoDefault(false);
  comboResort = dropDownList(this, "comboResort", 600, 40, 130, 30, controls);
  comboHouse = dropDownList(this, "comboHouse", 600, 110, 130, 30, controls);
  comboMonth = dropDownList(this, "comboMonth", 790, 40, 130, 30, controls);
  comboShift = dropDownList(this, "comboShift", 790, 110, 130, 30, controls);
  frameGroupAccommodation = frame(this, "frameGroupAccommodation", 580, 10, 170, 150, {}, none);
  frameGroupPeriod = frame(this, "frameGroupPeriod", 770, 10, 170, 150, {}, none);
  frameGroupTransport = frame(this, "frameGroupTransport", 390, 10, 170, 150, {}, none);
  frameAdults = frame(this, "frameAdults", 250, 10, 110, 50, toQString(AdultsCaption), captions);
  comboDeparture = dropDownList(this, "comboDeparture", 410, 110, 130, 30, controls);
  frameChildren6to12 = frame(this, "frameChildren6to12", 250, 60, 110, 50, toQString(Children6to12Caption), captions);
  frameChildrenUnder6 = frame(this, "frameChildrenUnder6", 250, 110, 110, 50, toQString(ChildrenUnder6Caption), captions);
  frameTransport = frame(this, "frameTransport", 400, 20, 150, 60, toQString(TransportCaption), captions);
  frameDeparture = frame(this, "frameDeparture", 400, 90, 150, 60, toQString(DepartureCaption), captions);
  frameResort = frame(this, "frameResort", 590, 20, 150, 60, toQString(ResortCaption), captions);
  frameHouse = frame(this, "frameHouse", 590, 90, 150, 60, toQString(HouseCaption), captions);
  frameMonth = frame(this, "frameMonth", 780, 20, 150, 70, QStringLiteral("Mesec"), captions);
  frameShift = frame(this, "frameShift", 780, 90, 150, 60, toQString(ShiftCaption), captions);

  treeOffers = place<QTreeWidget>(this, "treeOffers", 10, 170, 950, 420, controls);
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

  comboAdults = dropDownList(this, "comboAdults", 300, 30, 50, 20, none);
  addItems(comboAdults, {"6", "5", "4", "3", "2", "1"});
  comboChildren6to12 = dropDownList(this, "comboChildren6to12", 300, 80, 50, 20, none);
  addItems(comboChildren6to12, {"3", "2", "1", "0"});
  comboChildrenUnder6 = dropDownList(this, "comboChildrenUnder6", 300, 130, 50, 20, none);
  addItems(comboChildrenUnder6, {"3", "2", "1", "0"});

  imageLogo = place<QLabel>(this, "imageLogo", 20, 20, 207, 135, none);
  imageLogo->setTextFormat(Qt::PlainText);

  offerView = new OfferView(*treeOffers, *this);

  textDisclaimer = place<QLabel>(this, "textDisclaimer", 650, 590, 320, 10, &fonts.note);
  textDisclaimer->setTextFormat(Qt::PlainText);
  textDisclaimer->setText(toQString(Disclaimer));
  // At 6 pt the sentence is wider than the 320 pixels it is given, and from
  // x 650 it would run past the window's right edge. It keeps its line at the
  // bottom right but grows to the left as far as its text needs.
  const int needed = textDisclaimer->fontMetrics().horizontalAdvance(textDisclaimer->text()) + 2;
  if (needed > 320) {
    const int right = std::min(650 + 320, width) - DisclaimerRightMargin;
    textDisclaimer->setGeometry(right - needed, 590, needed, 10);
  }

  textStatus = place<QLabel>(this, "textStatus", StatusLeft, 590,
                             std::max(0, textDisclaimer->x() - StatusGap - StatusLeft), 10, &fonts.note);
  textStatus->setTextFormat(Qt::PlainText);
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
  buttonTransport->setText(toQString(OwnTransportCaption));
  selection.byBus = false;
  frameDeparture->hide();
  comboDeparture->hide();
  const QPixmap logo = logoPixmap();
  imageLogo->setPixmap(logo);
  if (!logo.isNull()) imageLogo->resize(logo.size());
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (placed_) return;
  placed_ = true;
  const QScreen* screen = this->screen();
  if (!screen) return;
  const QRect frame = frameGeometry();
  const QPoint at = placeOnScreen(frame.topLeft(), frame.size(), screen->availableGeometry());
  if (at != frame.topLeft()) move(at);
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
