// The main window: its controls, initial states, artwork and the drawing of
// the offers into the result tree.
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QAccessible>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "app/availability_status.h"
#include "app/messages.h"
#include "app/offer_tree.h"
#include "app/png_image.h"
#include "app_support.h"

namespace kalkulo {
namespace {

// A screen on which the window fits at its place.
const bool largeScreen = apptest::useOffscreenScreen("screen-1920x1080");

using apptest::FilledWindow;
using apptest::q16;

enum class Font { Controls, Captions, Note, Default };

struct ControlRow {
  const char* name;
  const char* kind;  // Qt class
  int x, y, w, h;
  const char* caption;  // UTF-8; nullptr where the control has none
  Font font;
  std::vector<const char*> items;
};

// In the order of creation.
const std::vector<ControlRow> Controls = {
    {"buttonTransport", "QPushButton", 410, 40, 130, 30, "Sopstveni", Font::Controls, {}},
    {"comboResort", "QComboBox", 600, 40, 130, 30, nullptr, Font::Controls, {}},
    {"comboHouse", "QComboBox", 600, 110, 130, 30, nullptr, Font::Controls, {}},
    {"comboMonth", "QComboBox", 790, 40, 130, 30, nullptr, Font::Controls, {}},
    {"comboShift", "QComboBox", 790, 110, 130, 30, nullptr, Font::Controls, {}},
    {"frameGroupAccommodation", "QGroupBox", 580, 10, 170, 150, "", Font::Default, {}},
    {"frameGroupPeriod", "QGroupBox", 770, 10, 170, 150, "", Font::Default, {}},
    {"frameGroupTransport", "QGroupBox", 390, 10, 170, 150, "", Font::Default, {}},
    {"frameAdults", "QGroupBox", 250, 10, 110, 50, "Odrasli", Font::Captions, {}},
    {"comboDeparture", "QComboBox", 410, 110, 130, 30, nullptr, Font::Controls, {}},
    {"frameChildren6to12", "QGroupBox", 250, 60, 110, 50, "Deca od 6 do 12", Font::Captions, {}},
    {"frameChildrenUnder6", "QGroupBox", 250, 110, 110, 50, "Deca do 6", Font::Captions, {}},
    {"frameTransport", "QGroupBox", 400, 20, 150, 60, "Vid prevoza", Font::Captions, {}},
    {"frameDeparture", "QGroupBox", 400, 90, 150, 60, "Mesto polaska", Font::Captions, {}},
    {"frameResort", "QGroupBox", 590, 20, 150, 60, "Letovalište", Font::Captions, {}},
    {"frameHouse", "QGroupBox", 590, 90, 150, 60, "Kuća", Font::Captions, {}},
    {"frameMonth", "QGroupBox", 780, 20, 150, 70, "Mesec", Font::Captions, {}},
    {"frameShift", "QGroupBox", 780, 90, 150, 60, "Smena", Font::Captions, {}},
    {"treeOffers", "QTreeWidget", 10, 170, 950, 420, nullptr, Font::Controls, {}},
    {"comboAdults", "QComboBox", 300, 30, 50, 20, nullptr, Font::Default, {"6", "5", "4", "3", "2", "1"}},
    {"comboChildren6to12", "QComboBox", 300, 80, 50, 20, nullptr, Font::Default, {"3", "2", "1", "0"}},
    {"comboChildrenUnder6", "QComboBox", 300, 130, 50, 20, nullptr, Font::Default, {"3", "2", "1", "0"}},
    {"imageLogo", "QLabel", 20, 20, 207, 135, nullptr, Font::Default, {}},
    {"textDisclaimer", "QLabel", 650, 590, 320, 10,
     "Sve izlistane cene su informativnog karaktera. Za precizne podatke kontaktirajte Vašeg agenta.", Font::Note,
     {}},
};

// The contrast ratio of two colours (relative luminance, sRGB).
double contrastRatio(const QColor& a, const QColor& b) {
  auto luminance = [](const QColor& c) {
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A window built as buildMainWindow builds it, before any state is set.
struct BareWindow {
  BareWindow() : fonts((apptest::qtApp(), loadFonts())), window(fonts, WindowLeft, WindowTop, ClientWidth, ClientHeight) {}
  Fonts fonts;
  MainWindow window;
};

TEST(MainWindowTest, ControlsInOrderWithGeometryCaptionFontAndItems) {
  BareWindow bare;
  // Every control stands on the client area, in the order of creation.
  std::vector<QWidget*> created;
  for (QObject* child : bare.window.clientArea()->children()) {
    if (auto* widget = qobject_cast<QWidget*>(child)) created.push_back(widget);
  }
  // The 24 controls, then the status line's icon and text, then the band
  // of buttons above the tree (hidden while it holds none).
  ASSERT_EQ(created.size(), Controls.size() + 3);
  EXPECT_EQ(created[Controls.size()], bare.window.iconStatus);
  EXPECT_EQ(created[Controls.size() + 1], bare.window.textStatus);
  EXPECT_EQ(created.back(), bare.window.buttonBand());
  EXPECT_TRUE(bare.window.buttonBand()->isHidden());
  for (std::size_t i = 0; i < Controls.size(); ++i) {
    const ControlRow& row = Controls[i];
    SCOPED_TRACE(row.name);
    QWidget* widget = created[i];
    EXPECT_EQ(widget->objectName().toStdString(), row.name);
    EXPECT_STREQ(widget->metaObject()->className(), row.kind);
    if (widget == bare.window.textDisclaimer) {
      // The sentence is wider than its 320 pixels at 6 pt: it keeps its line
      // at the bottom right and grows to the left, never past the window.
      const QRect r = widget->geometry();
      const int text = widget->fontMetrics().horizontalAdvance(bare.window.textDisclaimer->text());
      EXPECT_EQ(r.y(), row.y);
      EXPECT_EQ(r.height(), row.h);
      EXPECT_GE(r.width(), std::max(row.w, text));
      EXPECT_LE(r.x(), row.x);
      EXPECT_LE(r.x() + r.width(), ClientWidth);
      EXPECT_GE(r.x() + r.width(), ClientWidth - 10);
    } else if (widget == bare.window.treeOffers) {
      // The tree gives up at its bottom what the status line needs beyond
      // the disclaimer's 10 pixels.
      const int extra = bare.window.textStatus->height() - 10;
      EXPECT_EQ(widget->geometry(), QRect(row.x, row.y, row.w, row.h - extra));
      EXPECT_LE(extra, 6);
    } else {
      EXPECT_EQ(widget->geometry(), QRect(row.x, row.y, row.w, row.h));
    }

    if (auto* box = qobject_cast<QGroupBox*>(widget)) {
      EXPECT_EQ(box->title(), QString::fromUtf8(row.caption));
      // Frames only draw: a click passes through to the control below.
      EXPECT_TRUE(box->testAttribute(Qt::WA_TransparentForMouseEvents));
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
      EXPECT_EQ(button->text(), QString::fromUtf8(row.caption));
    } else if (auto* label = qobject_cast<QLabel*>(widget); label && row.caption) {
      EXPECT_EQ(label->text(), QString::fromUtf8(row.caption));
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }

    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      EXPECT_FALSE(combo->isEditable());
      std::vector<std::string> items;
      for (int k = 0; k < combo->count(); ++k) items.push_back(combo->itemText(k).toStdString());
      EXPECT_EQ(items, std::vector<std::string>(row.items.begin(), row.items.end()));
    }

    if (row.font == Font::Default) {
      EXPECT_FALSE(widget->testAttribute(Qt::WA_SetFont));
      EXPECT_EQ(widget->font(), QApplication::font(widget));
    } else {
      const int points = row.font == Font::Controls ? 12 : row.font == Font::Captions ? 8 : 6;
      EXPECT_EQ(widget->font().family(), "Arial");
      EXPECT_EQ(widget->font().pointSize(), points);
      // "Arial" is drawn with its metric twin.
      EXPECT_EQ(QFontInfo(widget->font()).family(), "Liberation Sans");
      EXPECT_FALSE(widget->font().bold());
      EXPECT_FALSE(widget->font().italic());
    }
  }
}

// The status line takes the free space at the bottom left: below the tree,
// left of the disclaimer, overlapping no control; plain text in the
// captions' font, tall enough for it, with room for an icon before it.
TEST(MainWindowTest, StatusLineInTheFreeSpaceBesideTheDisclaimer) {
  BareWindow bare;
  const QLabel* status = bare.window.textStatus;
  const QLabel* icon = bare.window.iconStatus;
  ASSERT_NE(status, nullptr);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(status->objectName(), "textStatus");
  EXPECT_EQ(icon->objectName(), "iconStatus");
  const QRect r = status->geometry();
  EXPECT_EQ(r.height(), std::max(10, status->fontMetrics().height()));
  EXPECT_EQ(r.bottom(), ClientHeight - 1);
  EXPECT_EQ(icon->geometry(), QRect(10, r.y(), r.height(), r.height()));
  EXPECT_EQ(r.x(), icon->geometry().right() + 1 + StatusIconGap);
  EXPECT_GE(r.width(), 200);
  EXPECT_LT(r.right(), bare.window.textDisclaimer->geometry().left());
  for (QObject* child : bare.window.clientArea()->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget == nullptr || widget == status || widget == icon) continue;
    EXPECT_FALSE(widget->geometry().intersects(r)) << widget->objectName().toStdString();
    EXPECT_FALSE(widget->geometry().intersects(icon->geometry())) << widget->objectName().toStdString();
  }
  EXPECT_EQ(status->textFormat(), Qt::PlainText);
  EXPECT_EQ(status->font().pointSize(), 8);
  EXPECT_TRUE(status->text().isEmpty());
  EXPECT_TRUE(icon->isHidden());
}

TEST(MainWindowTest, TheWindowGrowsFromItsDefaultAndSmallestSize) {
  BareWindow bare;
  MainWindow& w = bare.window;
  EXPECT_EQ(w.objectName(), "mainWindow");
  EXPECT_EQ(w.windowTitle(), "Veluna Kalkulo");
  EXPECT_EQ(w.size(), QSize(970, 600));
  EXPECT_EQ(w.minimumSize(), QSize(970, 600));
  EXPECT_EQ(w.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  EXPECT_EQ(w.pos(), QPoint(300, 300));
  const Qt::WindowFlags flags = w.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(w.windowIcon().isNull());
  for (int size : {32, 64, 96, 128, 256}) {
    EXPECT_TRUE(w.windowIcon().availableSizes().contains(QSize(size, size))) << size;
  }
  // (How it grows: WindowPlacement.TheTreeTakesTheRoomOfAGrownWindow.)
  // The tree: no header, lines and buttons at the root.
  EXPECT_TRUE(w.treeOffers->isHeaderHidden());
  EXPECT_TRUE(w.treeOffers->rootIsDecorated());
  EXPECT_EQ(w.treeOffers->topLevelItemCount(), 0);
}

TEST(MainWindowTest, InitialControlStates) {
  BareWindow bare;
  MainWindow& w = bare.window;
  SelectionState selection;
  selection.byBus = true;
  w.setInitialControlStates(selection);
  w.show();
  EXPECT_EQ(w.comboAdults->currentText(), "2");
  EXPECT_EQ(w.comboAdults->currentIndex(), 4);
  EXPECT_EQ(w.comboChildren6to12->currentText(), "0");
  EXPECT_EQ(w.comboChildrenUnder6->currentText(), "0");
  EXPECT_EQ(w.buttonTransport->text(), "Sopstveni");
  EXPECT_FALSE(selection.byBus);
  EXPECT_FALSE(w.frameDeparture->isVisible());
  EXPECT_FALSE(w.comboDeparture->isVisible());
  EXPECT_TRUE(w.frameTransport->isVisible());
  // The logo at its natural size, corners transparent.
  const QPixmap logo = w.imageLogo->pixmap();
  ASSERT_FALSE(logo.isNull());
  EXPECT_EQ(logo.size(), QSize(207, 135));
  EXPECT_EQ(w.imageLogo->geometry(), QRect(20, 20, 207, 135));
  const QImage image = logo.toImage();
  EXPECT_TRUE(image.hasAlphaChannel());
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(image.pixel(206, 134)), 0);
  EXPECT_EQ(qAlpha(image.pixel(103, 67)), 255);
}

TEST(MainWindowTest, TransparentLogoCornersShowTheWindowBackground) {
  BareWindow bare;
  SelectionState selection;
  bare.window.setInitialControlStates(selection);
  bare.window.show();
  const QImage shot = bare.window.grab().toImage();
  const QColor face = bare.window.palette().color(QPalette::Window);
  EXPECT_EQ(QColor(shot.pixel(20, 20)), face);
  EXPECT_NE(QColor(shot.pixel(20 + 103, 20 + 67)), face);
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PngDecoderTest, DecodesTheLogoAsRgba) {
  const auto bytes = readBytes(std::filesystem::path(KALKULO_ASSETS_DIR) / "logo.png");
  const PngResult result = decodePng(bytes);
  ASSERT_TRUE(result.image) << result.error;
  EXPECT_EQ(result.image->width, 207u);
  EXPECT_EQ(result.image->height, 135u);
  ASSERT_EQ(result.image->pixels.size(), 207u * 135u * 4u);
  EXPECT_EQ(result.image->pixels[3], 0);  // alpha of the top-left corner
}

TEST(PngDecoderTest, DamagedInputGivesAnErrorNotACrash) {
  const auto logo = readBytes(std::filesystem::path(KALKULO_ASSETS_DIR) / "logo.png");
  std::vector<std::uint8_t> flipped = logo;
  flipped[flipped.size() / 2] ^= 0xff;  // a data chunk with a bad CRC
  const std::vector<std::vector<std::uint8_t>> cases = {
      {},
      {0x89, 'P', 'N', 'G'},
      std::vector<std::uint8_t>(logo.begin(), logo.begin() + 60),
      std::vector<std::uint8_t>(logo.begin(), logo.begin() + static_cast<long>(logo.size() / 2)),
      flipped,
      std::vector<std::uint8_t>(100, 'x'),
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const PngResult result = decodePng(cases[i]);
    EXPECT_FALSE(result.image) << "case " << i;
    EXPECT_FALSE(result.error.empty()) << "case " << i;
  }
  // A size limit refuses images that are too large.
  EXPECT_FALSE(decodePng(logo, 100).image);
}

// The tree as text: each item's text, its children in parentheses.
std::string shape(QTreeWidgetItem* item) {
  std::string out = item->text(0).toStdString();
  if (item->childCount() > 0) {
    out += "(";
    for (int i = 0; i < item->childCount(); ++i) out += (i ? " " : "") + shape(item->child(i));
    out += ")";
  }
  return out;
}

std::string shape(const QTreeWidget& tree) {
  std::string out;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) out += (i ? " " : "") + shape(tree.topLevelItem(i));
  return out;
}

struct DepthCase {
  const char* depths;  // one digit per item, items named a, b, c, ... in order
  const char* expected;
};

TEST(OfferTreeTest, DepthRule) {
  const std::vector<DepthCase> cases = {
      {"012", "a(b(c))"},
      {"0112012", "a(b c(d)) e(f(g))"},
      {"00", "a b"},
      {"1", "a"},               // the first item stands at the top whatever its depth
      {"2", "a"},
      {"12", "a(b)"},           // under the first item, which has depth 1
      {"21", "a b"},            // no depth 0 before the second: top level
      {"02", "a b"},            // no depth 1 before the second: top level
      {"0120", "a(b(c)) d"},
      {"01202", "a(b(c e)) d"},  // depth 2 hangs under the nearest depth 1, even across a unit line
      {"0101", "a(b) c(d)"},
  };
  FilledWindow filled(PriceList{}, false);
  QTreeWidget& tree = *filled.window->treeOffers;
  for (const DepthCase& c : cases) {
    std::vector<OfferItem> items;
    for (const char* d = c.depths; *d; ++d) {
      items.push_back({*d - '0', std::u16string(1, static_cast<char16_t>(u'a' + (d - c.depths))), false});
    }
    drawOffers(tree, items);
    EXPECT_EQ(shape(tree), c.expected) << c.depths;
  }
}

TEST(OfferTreeTest, SoldItemsGreyNothingExpandedOrSelectedAndTheTreeIsRebuilt) {
  FilledWindow filled(PriceList{}, true);
  QTreeWidget& tree = *filled.window->treeOffers;
  drawOffers(tree, {{0, u"old", false}});
  const std::vector<OfferItem> items = {
      {0, u"(prodato) Smeštaj (studio) u kući Vila A košta: 420€", true},
      {1, u"Rani booking popust je 10%. Konačna cena: 378€", true},
      {2, u"uplata do 31.03.", true},
      {0, u" Smeštaj (studio) u kući Vila B košta: 300€", false},
      {1, u"Leto popust je 5%. Konačna cena: 285€", false},
  };
  drawOffers(tree, items);
  ASSERT_EQ(tree.topLevelItemCount(), 2);
  QTreeWidgetItem* sold = tree.topLevelItem(0);
  QTreeWidgetItem* free = tree.topLevelItem(1);
  EXPECT_EQ(q16(sold->text(0)), items[0].text);
  EXPECT_EQ(q16(sold->child(0)->child(0)->text(0)), u"uplata do 31.03.");
  // Grey, and readable: at least 4.5:1 against the tree's background.
  const QColor grey = SoldTextColour;
  EXPECT_TRUE(grey.red() == grey.green() && grey.green() == grey.blue());
  const QPalette& palette = tree.palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::AlternateBase}) {
      EXPECT_GE(contrastRatio(grey, palette.color(group, role)), 4.5) << palette.color(group, role).name().toStdString();
    }
  }
  for (QTreeWidgetItem* item : {sold, sold->child(0), sold->child(0)->child(0)}) {
    EXPECT_EQ(item->foreground(0).color(), grey);
  }
  for (QTreeWidgetItem* item : {free, free->child(0)}) {
    EXPECT_EQ(item->foreground(0).style(), Qt::NoBrush);  // the tree's own colour
  }
  EXPECT_FALSE(sold->isExpanded());
  EXPECT_TRUE(tree.selectedItems().isEmpty());
}

// Tab goes over the controls as they stand on the screen, from left to
// right: the party, transport and departure, resort and house, month and
// shift, then the result tree (and "Uporedi smene" after it, see the
// comparison's tests).
TEST(MainWindowTest, TabFollowsTheScreenFromLeftToRight) {
  FilledWindow filled(apptest::samplePriceList(), true);
  MainWindow& w = *filled.window;
  // By bus, so that the departure place is shown and reached.
  w.buttonTransport->setText("Autobusom");
  w.frameDeparture->show();
  w.comboDeparture->show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  const std::vector<QWidget*> expected = {w.comboAdults, w.comboChildren6to12, w.comboChildrenUnder6,
                                          w.buttonTransport, w.comboDeparture, w.comboResort, w.comboHouse,
                                          w.comboMonth, w.comboShift, w.treeOffers};
  w.comboAdults->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), w.comboAdults);
  for (std::size_t i = 1; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected[i])
        << i << ": " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
  }
  // Back with Shift+Tab.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), w.comboShift);
}

// What assistive technology reads: each selector named by its frame's
// caption (not by its value), the tree and its columns, the logo.
TEST(MainWindowTest, AccessibleNames) {
  BareWindow bare;
  MainWindow& w = bare.window;
  const std::vector<std::pair<QWidget*, QString>> named = {
      {w.comboAdults, "Odrasli"},        {w.comboChildren6to12, "Deca od 6 do 12"},
      {w.comboChildrenUnder6, "Deca do 6"}, {w.comboDeparture, "Mesto polaska"},
      {w.comboResort, "Letovalište"},    {w.comboHouse, "Kuća"},
      {w.comboMonth, "Mesec"},           {w.comboShift, "Smena"},
      {w.treeOffers, "Ponude"},          {w.imageLogo, "Veluna"},
  };
  for (const auto& [widget, name] : named) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), name) << widget->objectName().toStdString();
  }
  EXPECT_EQ(w.treeOffers->headerItem()->text(0), "Ponuda");
  EXPECT_EQ(w.treeOffers->headerItem()->text(1), "Cena");
}

// The transport button is a toggle named by what it chooses, whose state
// (and the mode, as its description) assistive technology reads; the mode is
// the selection's, shown by the button.
TEST(MainWindowTest, TheTransportButtonIsAToggleNamedVidPrevoza) {
  FilledWindow filled(PriceList{}, true);
  MainWindow& w = *filled.window;
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w.buttonTransport);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->text(QAccessible::Name), "Vid prevoza");
  EXPECT_TRUE(a->state().checkable);
  const struct {
    bool byBus;
    const char* mode;
  } modes[] = {{false, "Sopstveni"}, {true, "Autobusom"}, {false, "Sopstveni"}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.mode);
    EXPECT_EQ(filled.selection.byBus, m.byBus);
    EXPECT_EQ(a->state().checked, m.byBus);
    EXPECT_EQ(a->text(QAccessible::Description), m.mode);
    EXPECT_EQ(w.buttonTransport->text(), m.mode);
    EXPECT_EQ(w.comboDeparture->isVisible(), m.byBus);
    filled.selection.byBus = !filled.selection.byBus;
    w.showTransport(filled.selection.byBus);
  }
}

// The status icon is named by the state it shows.
TEST(MainWindowTest, TheStatusIconIsNamedByItsState) {
  FilledWindow filled(PriceList{}, true);
  MainWindow& w = *filled.window;
  AvailabilityStatusLine status(*w.iconStatus, *w.textStatus);
  status.setOffline();
  ASSERT_TRUE(w.iconStatus->isVisible());
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w.iconStatus);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->text(QAccessible::Name), "Rad bez veze sa serverom: raspoloživost se ne prikazuje");
}

// The open list of a selector is a plain list (not a menu laid over the
// control), shows its longest item whole and a scroll bar when it holds more
// items than it shows at once.
TEST(MainWindowTest, SelectorListsAsWideAsTheirLongestItemWithAScrollBar) {
  FilledWindow filled(PriceList{}, true);
  for (QComboBox* combo : filled.window->findChildren<QComboBox*>()) {
    EXPECT_EQ(combo->style()->styleHint(QStyle::SH_ComboBox_Popup, nullptr, combo), 0)
        << combo->objectName().toStdString();
  }
  QComboBox& house = *filled.window->comboHouse;
  const QString longest = QStringLiteral("Vila Đurđevak Šćepanović-Žužić sa dvorištem");
  for (int i = 0; i < 31; ++i) house.addItem(QStringLiteral("Vila %1").arg(i));
  house.addItem(longest);
  house.showPopup();
  QAbstractItemView& list = *house.view();
  ASSERT_TRUE(QTest::qWaitFor([&] { return list.isVisible(); }, 5000));
  EXPECT_GE(list.viewport()->width(), list.fontMetrics().horizontalAdvance(longest));
  EXPECT_EQ(list.textElideMode(), Qt::ElideNone);
  EXPECT_TRUE(list.verticalScrollBar()->isVisible());
  house.hidePopup();
  EXPECT_EQ(house.geometry(), QRect(600, 110, 130, 30));  // the control itself keeps its place
}

// Texts from the price list or the server (a required version, a date) reach
// the user in message boxes, whose label would read markup as rich text: it
// is shown as it stands.
TEST(MessageBoxTest, MarkupInATextIsShownAsItStands) {
  apptest::MessageAnswerer answerer;
  const std::u16string text = u"Pronađena je nova verzija aplikacije Veluna Kalkulo (v<b>2.6</b>).";
  for (const MessageKind kind : {MessageKind::Notice, MessageKind::Problem}) {
    answerer.messages.clear();
    showMessage(nullptr, kind, text);
    ASSERT_EQ(answerer.messages.size(), 1u);
    EXPECT_EQ(q16(answerer.messages[0].text), text);
    EXPECT_EQ(answerer.messages[0].format, Qt::PlainText);
  }
}

}  // namespace
}  // namespace kalkulo
