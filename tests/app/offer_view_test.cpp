// The result tree as the agent's tool: the lowest-price column, the state
// kept across recalculations, the selectors' wheel, copy, print and save.
#include "app/offer_view.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QStandardPaths>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QHeaderView>
#include <QMenu>
#include <QPrintDialog>
#include <QScrollBar>
#include <QTreeWidgetItemIterator>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>

#include "app/event_loop.h"
#include "app/file_details.h"
#include "app/translations.h"
#include "app_support.h"
#include "offers/copy_fixture.h"
#include "support/os_support.h"

namespace kalkulo {
namespace {

// A screen on which the window fits at its place.
const bool largeScreen = apptest::useOffscreenScreen("screen-1920x1080");

using apptest::FilledWindow;
using apptest::q16;
using testing::CopyFixture;
using testing::ListBuilder;
using testing::party;

// Runs act once on the first visible top-level widget of type W named name
// that appears within five seconds (a dialog opened by the code under test).
template <typename W>
class WhenShown : public QObject {
 public:
  // Must be constructed before the action that opens the widget. A modal dialog or menu blocks the
  // test in its own event loop, and the timer goes on ticking there, so act can inspect and close
  // it. The five seconds count from here. The connection by member pointer needs no Q_OBJECT,
  // which a class template could not have.
  WhenShown(const char* name, std::function<void(W*)> act) : name_(QString::fromLatin1(name)), act_(std::move(act)) {
    connect(&timer_, &QTimer::timeout, this, &WhenShown::poll);
    timer_.start(20);
    deadline_.start();
  }
  bool seen() const { return seen_; }

 private:
  void poll() {
    // After the deadline polling stops without calling act, and seen() stays false, which is how a
    // test learns that nothing opened.
    if (seen_ || deadline_.hasExpired(5000)) return timer_.stop();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* w = qobject_cast<W*>(widget);
      if (w && w->isVisible() && w->objectName() == name_) {
        // Marked as seen and stopped before act runs: act may run an event loop itself, as the one
        // waiting for the file list does, and a further tick would otherwise call it a second
        // time.
        seen_ = true;
        timer_.stop();
        act_(w);
        return;
      }
    }
  }
  QString name_;
  std::function<void(W*)> act_;
  QTimer timer_;
  QElapsedTimer deadline_;
  bool seen_ = false;
};

class OfferViewTest : public ::testing::Test {
 protected:
  OfferView& view() { return *filled.window->offerView; }
  QTreeWidget& tree() { return *filled.window->treeOffers; }
  // Keyboard shortcuts reach a window only while it is active, so tests that press keys in the
  // fixture's window call this first. It returns void because the ASSERT macros require that.
  void activate() {
    filled.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(filled.window.get()));
  }

  // Built on an empty price list: the tests hand their listing straight to view().show() instead
  // of going through the selectors. Those that need filled selectors build a second window of
  // their own.
  FilledWindow filled{PriceList{}};
};

TEST_F(OfferViewTest, PriceColumnShowsEachLinesOwnPrice) {
  ListBuilder b(2024);
  b.percentClass(1, "01.06", "30.09", 10, "Rani booking");
  b.percentClass(2, "01.06", "30.09", 10, "Rani booking");
  // "(novi_red)" breaks the description: what follows it, "do 30.06.", becomes a line of its own
  // in the tree, with no price beside it.
  b.percentClass(2, "01.06", "30.09", 20, "Last minute(novi_red)do 30.06.");
  b.row("grad,objekat,tip,kreveta,dete,proc,evro,kljuc,04.07-14.07");
  b.row(",,,,,,,,cena");
  // The proc cell picks the discount class. Class 3 has no discounts, class 1 has one and class 2
  // has two, which gives the three cases named at the row ends.
  b.row("Sarti,Vila A,studio,2,0,3,,VA|1|S,400");    // no discount
  b.row("Sarti,Vila A,apartman,2,0,1,,VA|2|A,500");  // one
  b.row("Sarti,Vila B,studio,2,0,2,,VB|1|S,600");    // two
  b.row("Sarti,Vila B,apartman,2,0,1,,VB|2|A,300");  // sold
  // House, unit and dates match the key VB|2|A and the shift, so this line turns the 300€
  // apartment into a sold one.
  const Availability availability = parseAvailability(u"1,VB,20240704,20240714,2,A,0\n");
  const SelectionState selection = party("Sarti", testing::AllHouses, "04.07-14.07", 2);
  OfferListing listing = listOffers(b.list, selection, availability);
  // Taken before the listing is moved into show(), whose result must equal this count.
  const std::vector<OfferItem> items = offerItems(listing, false);
  EXPECT_EQ(view().show(std::move(listing), selection, b.list), static_cast<int>(items.size()));

  // Every line in tree order with the price beside it: the unit's own price
  // on its line, a discount's final price on its line, nothing on a further
  // line of a description; never the lowest price of the unit.
  const struct {
    // The text of a free unit begins with a blank, that of a sold one with "(prodato) ". Both
    // discounts of the 600€ studio are taken from the full price: 10% gives 540€ and 20% gives
    // 480€, not 432€ as they would one after the other.
    const char16_t* text;
    const char16_t* price;  // empty: none
    bool sold;
  } expected[] = {
      {u" Smeštaj (studio) u kući Vila A košta: 400€", u"400€", false},
      {u" Smeštaj (apartman) u kući Vila A košta: 500€", u"500€", false},
      {u"Rani booking popust je 10%. Konačna cena: 450€", u"450€", false},
      {u" Smeštaj (studio) u kući Vila B košta: 600€", u"600€", false},
      {u"Rani booking popust je 10%. Konačna cena: 540€", u"540€", false},
      {u"Last minute popust je 20%. Konačna cena: 480€", u"480€", false},
      {u"do 30.06.", u"", false},
      {u"(prodato) Smeštaj (apartman) u kući Vila B košta: 300€", u"300€", true},
      {u"Rani booking popust je 10%. Konačna cena: 270€", u"270€", true},
  };
  // Opens the discount lines so that the width checks at the end cover them too; the iterator
  // below would visit closed children anyway.
  tree().expandAll();
  std::vector<QTreeWidgetItem*> lines;
  for (QTreeWidgetItemIterator it(&tree()); *it; ++it) lines.push_back(*it);
  // Fatal on a mismatch, because the loop uses the same index for both lists.
  ASSERT_EQ(lines.size(), std::size(expected));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    QTreeWidgetItem* line = lines[i];
    EXPECT_EQ(q16(line->text(0)), expected[i].text);
    EXPECT_EQ(q16(line->text(PriceColumn)), expected[i].price);
    if (line->text(PriceColumn).isEmpty()) continue;
    EXPECT_TRUE(line->font(PriceColumn).bold());
    EXPECT_EQ(line->textAlignment(PriceColumn), int(Qt::AlignRight | Qt::AlignVCenter));
    if (expected[i].sold) {
      // The colour applies to the discount lines of a sold unit as well as to the unit line. On a
      // free line NoBrush means that no colour was set and the palette decides.
      EXPECT_EQ(line->foreground(PriceColumn).color(), SoldTextColour);
    } else {
      EXPECT_EQ(line->foreground(PriceColumn).style(), Qt::NoBrush);
    }
  }
  // The price stands at the right edge of the tree when every line fits.
  filled.window->show();
  QHeaderView& header = *tree().header();
  EXPECT_EQ(header.sectionViewportPosition(PriceColumn) + header.sectionSize(PriceColumn), tree().viewport()->width());
  EXPECT_FALSE(tree().horizontalScrollBar()->isVisible());
  // The columns have names, for assistive technology.
  EXPECT_EQ(tree().headerItem()->text(0), "Ponuda");
  EXPECT_EQ(tree().headerItem()->text(PriceColumn), "Cena");
}

TEST_F(OfferViewTest, ALineWiderThanTheViewKeepsThePriceInViewAndIsItsOwnTooltip) {
  ListBuilder b(2024);
  b.percentClass(1, "01.06", "30.09", 3,
                 "Popust za vlasnike kartice lojalnosti agencije Veluna koji su sa nama putovali najmanje tri puta "
                 "u poslednjih pet godina");
  b.row("grad,objekat,tip,kreveta,dete,proc,evro,kljuc,04.07-14.07");
  b.row(",,,,,,,,cena");
  // Long house and type names together with the long discount name make this unit's lines too
  // wide. The second row, with an empty proc cell, gives a short line without discounts to compare
  // with.
  b.row("Sarti,Vila Đurđevak Šćepanović-Žužić,trokrevetni apartman sa pogledom na more i terasom,3,0,1,,VD|1|A,1131");
  b.row("Sarti,Vila A,studio,3,0,,,VA|1|S,400");
  const SelectionState selection = party("Sarti", testing::AllHouses, "04.07-14.07", 3);
  const OfferListing listing = listOffers(b.list, selection, {});
  ASSERT_EQ(listing.offers.size(), 2u);
  // Shown before the listing arrives, so the columns are fitted to a viewport that already has its
  // real width.
  filled.window->show();
  view().show(listing, selection, b.list);
  tree().expandAll();
  QTreeWidgetItem* unit = tree().topLevelItem(0);
  ASSERT_EQ(unit->childCount(), 1);
  QTreeWidgetItem* discount = unit->child(0);

  // The longest line is wider than the view: the text column keeps to the
  // room beside the price, which stays in view at the right of every line;
  // nothing scrolls sideways, and the line ends in "…".
  const QFontMetrics metrics(tree().font());
  // A discount sits one level below its unit, so its text starts after two indentations. The check
  // that follows makes sure the line really is too wide; otherwise the checks on the columns would
  // prove nothing.
  const int needed = tree().indentation() * 2 + metrics.horizontalAdvance(discount->text(0));
  ASSERT_GT(needed, tree().viewport()->width());
  QHeaderView& header = *tree().header();
  EXPECT_EQ(header.sectionViewportPosition(PriceColumn) + header.sectionSize(PriceColumn), tree().viewport()->width());
  EXPECT_FALSE(tree().horizontalScrollBar()->isVisible());
  EXPECT_EQ(tree().textElideMode(), Qt::ElideRight);
  for (QTreeWidgetItem* line : {unit, discount, tree().topLevelItem(1)}) {
    const QModelIndex price = tree().indexFromItem(line, PriceColumn);
    // The whole price cell has to lie inside the viewport, on the long lines and on the short one
    // alike.
    EXPECT_TRUE(tree().viewport()->rect().contains(tree().visualRect(price)));
  }
  // The text ends with the price, the very part that is cut off first when the line is elided, so
  // the separate column is what keeps it readable.
  EXPECT_TRUE(discount->text(0).endsWith(discount->text(PriceColumn)));

  // Every line is its own tooltip, over its text and over its price.
  for (QTreeWidgetItem* line : {unit, discount, tree().topLevelItem(1)}) {
    EXPECT_EQ(line->toolTip(0), line->text(0));
    EXPECT_EQ(line->toolTip(PriceColumn), line->text(0));
    // Asks the model as well, since that is where the view fetches the tooltip when the pointer
    // rests on a line.
    EXPECT_EQ(tree().model()->data(tree().indexFromItem(line, 0), Qt::ToolTipRole).toString(), line->text(0));
  }

  // A wider window gives the text the room it gains.
  const int before = header.sectionSize(0);
  filled.window->resize(filled.window->width() + 200, filled.window->height());
  // The text column takes the full 200 pixels and the price column keeps its width. The new size
  // may arrive only after events have been processed, hence the retrying comparison.
  QTRY_COMPARE(header.sectionSize(0), before + 200);
}

// The second show() has to restore the current line by itself. Both cells are checked because a
// selection put back for column 0 alone would leave the price without the highlight.
TEST_F(OfferViewTest, AfterARecalculationTheHighlightCoversTheWholeLine) {
  CopyFixture f;
  view().show(f.listing, f.context.selection, f.list);
  tree().setCurrentItem(tree().topLevelItem(0));
  view().show(f.listing, f.context.selection, f.list);
  QTreeWidgetItem* current = tree().currentItem();
  ASSERT_EQ(current, tree().topLevelItem(0));
  EXPECT_TRUE(tree().selectionModel()->isSelected(tree().indexFromItem(current, 0)));
  EXPECT_TRUE(tree().selectionModel()->isSelected(tree().indexFromItem(current, PriceColumn)));
}

TEST_F(OfferViewTest, ShiftF10AndTheMenuKeyOpenTheContextMenuAtTheCurrentLine) {
  CopyFixture f;
  view().show(f.listing, f.context.selection, f.list);
  tree().setCurrentItem(tree().topLevelItem(1));
  // In viewport coordinates, and taken before a menu opens; the position check below converts its
  // lower edge to global coordinates.
  const QRect line = tree().visualItemRect(tree().topLevelItem(1));
  for (const QKeyCombination key : {Qt::SHIFT | Qt::Key_F10, QKeyCombination(Qt::Key_Menu)}) {
    SCOPED_TRACE(QKeySequence(key).toString().toStdString());
    QPoint at;
    bool copyEnabled = false;
    // Created anew for each key, before the key is pressed, because the open menu holds up the
    // test until it is closed. Position and state are read before close().
    WhenShown<QMenu> answer("offerMenu", [&](QMenu* menu) {
      at = menu->pos();
      copyEnabled = menu->actions().value(0)->isEnabled();
      menu->close();
    });
    // Each key goes to an active window whose tree has the focus (the
    // offscreen platform does not always give the activation back to the
    // window when a menu closes).
    activate();
    tree().setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &tree(); }, 5000));
    QTest::keyClick(&tree(), key.key(), key.keyboardModifiers());
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.seen(); }, 5000));
    // Below the current line, which stays current.
    EXPECT_EQ(at.y(), tree().viewport()->mapToGlobal(line.bottomLeft()).y());
    EXPECT_TRUE(copyEnabled);
    EXPECT_EQ(tree().currentItem(), tree().topLevelItem(1));
  }
  // Every entry of the menu has a key.
  for (QAction* action : {view().copyOfferAction, view().copyAllAction, view().printAction, view().saveAction}) {
    EXPECT_FALSE(action->shortcut().isEmpty()) << action->text().toStdString();
  }
}

// 40 units, each with a discount line under it.
struct ManyUnits {
  // Runs after the member initialisers, so selection is already set when the listing is made from
  // it. Each unit gets its own house and its own key, from V|0|S to V|39|S, and can be told from
  // its neighbours although type and price are equal.
  ManyUnits() {
    ListBuilder b(2024);
    b.percentClass(1, "01.06", "30.09", 10, "Rani booking");
    b.row("grad,objekat,tip,kreveta,dete,proc,evro,kljuc,04.07-14.07");
    b.row(",,,,,,,,cena");
    for (int i = 0; i < 40; ++i) {
      b.row(("Sarti,Vila " + std::to_string(i) + ",studio,2,0,1,,V|" + std::to_string(i) + "|S,400").c_str());
    }
    list = b.list;
    listing = listOffers(list, selection, {});
  }
  SelectionState selection = party("Sarti", testing::AllHouses, "04.07-14.07", 2);
  PriceList list;
  OfferListing listing;
};

TEST_F(OfferViewTest, RecalculationKeepsOpenNodesCurrentItemAndScroll) {
  ManyUnits m;
  view().show(m.listing, m.selection, m.list);
  ASSERT_EQ(tree().topLevelItemCount(), 40);
  tree().topLevelItem(5)->setExpanded(true);
  tree().topLevelItem(30)->setExpanded(true);
  // The current line is a discount and not the unit itself, so the view has to find the right
  // child again as well as the right parent.
  tree().setCurrentItem(tree().topLevelItem(30)->child(0));
  // Lays the lines out at once, so that the scroll bar has its range; without one setValue(12)
  // would be cut to the maximum. The check after it confirms that the value was taken.
  tree().doItemsLayout();
  tree().verticalScrollBar()->setValue(12);
  ASSERT_EQ(tree().verticalScrollBar()->value(), 12);

  auto expanded = [&] {
    std::vector<int> open;
    for (int i = 0; i < tree().topLevelItemCount(); ++i) {
      if (tree().topLevelItem(i)->isExpanded()) open.push_back(i);
    }
    return open;
  };

  // The same offers again, and again with one of them now sold (the
  // availability refresh).
  OfferListing sold = m.listing;
  // A sold unit's text changes from a leading blank to "(prodato) ", so the state has to survive a
  // change in the line's wording.
  sold.offers[30].sold = true;
  for (const OfferListing& again : {m.listing, sold}) {
    // Each round starts from the state that the previous one restored, so a loss in the first
    // would also show in the second.
    view().show(again, m.selection, m.list);
    EXPECT_EQ(expanded(), (std::vector<int>{5, 30}));
    ASSERT_NE(tree().currentItem(), nullptr);
    EXPECT_EQ(tree().currentItem()->parent(), tree().topLevelItem(30));
    EXPECT_TRUE(tree().currentItem()->isSelected());
    EXPECT_EQ(tree().verticalScrollBar()->value(), 12);
  }

  // Unit 5 is gone: what it had is dropped, the rest stays with its units.
  OfferListing fewer = m.listing;
  // Every unit after the fifth moves up by one: the open nodes {5, 30} become {29}, since unit 5
  // is gone and unit 30 now stands at 29. The house name "Vila 30" checked below proves that the
  // state followed the unit and not the position.
  fewer.offers.erase(fewer.offers.begin() + 5);
  view().show(fewer, m.selection, m.list);
  EXPECT_EQ(expanded(), (std::vector<int>{29}));
  ASSERT_NE(tree().currentItem(), nullptr);
  EXPECT_EQ(tree().currentItem()->parent(), tree().topLevelItem(29));
  EXPECT_EQ(q16(tree().topLevelItem(29)->text(0)), u" Smeštaj (studio) u kući Vila 30 košta: 400€");

  // Nothing listed: nothing to keep.
  view().show(OfferListing{}, m.selection, m.list);
  EXPECT_EQ(tree().currentItem(), nullptr);
  view().show(m.listing, m.selection, m.list);
  EXPECT_TRUE(expanded().empty());
  EXPECT_EQ(tree().currentItem(), nullptr);
}

TEST_F(OfferViewTest, WheelChangesOnlyAFocusedSelector) {
  // A window of its own with the sample prices, because the fixture's empty price list would leave
  // the selectors without entries to change.
  FilledWindow sample(apptest::samplePriceList());
  MainWindow& w = *sample.window;
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  auto wheel = [](QComboBox* combo) {
    const QPointF at(combo->width() / 2.0, combo->height() / 2.0);
    // One notch towards the user, -120 in Qt's units. It is sent straight to the selector, so it
    // arrives whether or not the selector has the focus, and what happens then is up to the
    // selector.
    QWheelEvent event(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo, &event);
  };
  for (QComboBox* combo : {w.comboAdults, w.comboResort, w.comboMonth, w.comboShift}) {
    SCOPED_TRACE(combo->objectName().toStdString());
    // A combo box by default also takes the focus from the wheel; with StrongFocus it takes it by
    // click or Tab, so turning the wheel over it cannot first focus and then change it.
    EXPECT_EQ(combo->focusPolicy(), Qt::StrongFocus);
    w.treeOffers->setFocus();
    const int before = combo->currentIndex();
    wheel(combo);
    EXPECT_EQ(combo->currentIndex(), before);
  }
  // The counterpart: the same event on the focused selector does change it, so the unchanged
  // indexes above are not due to an event that has no effect.
  w.comboAdults->setFocus();
  ASSERT_TRUE(w.comboAdults->hasFocus());
  wheel(w.comboAdults);
  EXPECT_EQ(w.comboAdults->currentText(), "1");
}

TEST_F(OfferViewTest, CtrlCCopiesTheOfferOfTheCurrentLine) {
  CopyFixture f;
  view().show(f.listing, f.context.selection, f.list);
  activate();
  // The focus is outside the tree, so this key press goes through the window-wide shortcut. The
  // known text "before" on the clipboard shows whether anything was copied.
  filled.window->comboAdults->setFocus();
  QApplication::clipboard()->setText(QStringLiteral("before"));
  QTest::keyClick(filled.window.get(), Qt::Key_C, Qt::ControlModifier);  // nothing current: nothing copied
  EXPECT_EQ(QApplication::clipboard()->text(), "before");
  // Into the tree: its first line becomes current; right opens it, down
  // goes to its first discount.
  tree().setFocus();
  EXPECT_EQ(tree().currentItem(), tree().topLevelItem(0));
  QTest::keyClick(&tree(), Qt::Key_Right);
  QTest::keyClick(&tree(), Qt::Key_Down);
  ASSERT_NE(tree().currentItem(), nullptr);
  EXPECT_EQ(q16(tree().currentItem()->text(0)), u"Rani booking popust je 10%. Konačna cena: 324€");
  QTest::keyClick(&tree(), Qt::Key_C, Qt::ControlModifier);
  // The current line is a discount, yet the whole offer is copied, with its heading and ending.
  EXPECT_EQ(q16(QApplication::clipboard()->text()),
            testing::copyHeading(u"Vila Marija") + testing::StudioCopy + testing::CopyEnding);
  // The discount of Vila Đurđica hangs under the sold apartment in the tree,
  // yet copies as its own unit's.
  QTest::keyClick(&tree(), Qt::Key_End);
  EXPECT_EQ(q16(tree().currentItem()->text(0)), u"(prodato) Smeštaj (apartman) u kući Vila Marija, sa prevozom košta: 310€");
  QTest::keyClick(&tree(), Qt::Key_Right);
  QTest::keyClick(&tree(), Qt::Key_End);
  EXPECT_EQ(q16(tree().currentItem()->text(0)), u"Autobus popust je 5% po osobi. Konačna cena: 325€");
  QTest::keyClick(&tree(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_NE(q16(QApplication::clipboard()->text()).find(u"\nSmeštaj (studio) u kući Vila Đurđica\n  Autobus"),
            std::u16string::npos);
}

TEST_F(OfferViewTest, SelectingInTheTreeArmsNoRecalculation) {
  PriceList list = apptest::samplePriceList();
  FilledWindow sample(list);
  Availability availability;
  EventLoop loop(*sample.window, list, sample.selection, availability, {});
  loop.enter();
  // Waits until the start-up recalculation is over and its timer is at rest, so that the count
  // taken below is a stable starting point.
  ASSERT_TRUE(QTest::qWaitFor([&] { return loop.recalculationCount() >= 1 && !loop.isArmed(RecalcTimerId); }, 5000));
  sample.window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(sample.window.get()));
  QTreeWidget& t = *sample.window->treeOffers;
  t.setFocus();
  const int count = loop.recalculationCount();
  QTest::keyClick(&t, Qt::Key_Down);
  QTest::keyClick(&t, Qt::Key_Right);
  QTest::keyClick(&t, Qt::Key_Down);
  QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, t.visualItemRect(t.topLevelItem(0)).center());
  QTest::keyClick(&t, Qt::Key_C, Qt::ControlModifier);
  // Checked at once for an armed timer, and again by the count after the recalculation delay, so
  // that a late recalculation would be noticed too.
  EXPECT_FALSE(loop.isArmed(RecalcTimerId));
  ASSERT_TRUE(apptest::passMarker(RecalcDelayMs));
  EXPECT_EQ(loop.recalculationCount(), count);
  // Shows that the key presses did reach the tree: Ctrl+C copied an offer with its heading.
  EXPECT_EQ(q16(QApplication::clipboard()->text()).rfind(u"Letovalište: Sarti\n", 0), 0u);
}

TEST_F(OfferViewTest, ContextMenuCopiesTheWholeListing) {
  CopyFixture f;
  view().show(f.listing, f.context.selection, f.list);
  filled.window->show();
  QStringList entries;
  WhenShown<QMenu> answer("offerMenu", [&](QMenu* menu) {
    // The entries are collected before one is triggered. A disabled one would be marked " (off)",
    // so the plain names expected below also say that each is enabled.
    for (QAction* a : menu->actions()) {
      if (!a->isSeparator()) entries << a->text() + (a->isEnabled() ? "" : " (off)");
    }
    for (QAction* a : menu->actions()) {
      if (a->text() == "Kopiraj sve ponude") a->trigger();
    }
    menu->close();
  });
  const QPoint onFirst = tree().visualItemRect(tree().topLevelItem(0)).center();
  // Asks for the menu as a right click would. The signal returns after the menu has closed, so the
  // answer can be checked without waiting.
  emit tree().customContextMenuRequested(onFirst);
  EXPECT_TRUE(answer.seen());
  EXPECT_EQ(entries, (QStringList{"Kopiraj ponudu", "Kopiraj sve ponude", "Štampaj ponudu...",
                                  "Sačuvaj ponudu kao PDF..."}));
  const std::u16string copied = q16(QApplication::clipboard()->text());
  // The heading names all houses, unlike the copy of a single offer, whose heading carries that
  // offer's own house.
  EXPECT_EQ(copied.rfind(u"Letovalište: Sarti\nKuća: Sve kuće\n", 0), 0u);
  // A unit line begins with its text, without the tree's blank.
  for (const char16_t* unit : {u"\nSmeštaj (studio) u kući Vila Marija,", u"\n(prodato) Smeštaj (apartman)",
                               u"\nSmeštaj (studio) u kući Vila Đurđica\n"}) {
    EXPECT_NE(copied.find(unit), std::u16string::npos) << QString::fromStdU16String(unit).toStdString();
  }
  EXPECT_EQ(tree().currentItem(), tree().topLevelItem(0));  // the line clicked becomes current
}

TEST_F(OfferViewTest, CtrlPOpensThePrintDialog) {
  CopyFixture f;
  view().show(f.listing, f.context.selection, f.list);
  activate();
  // Rejecting the dialog ends it without printing. The key press returns only once the dialog is
  // closed, so seen() can be read straight away.
  WhenShown<QPrintDialog> answer("printOfferDialog", [](QPrintDialog* dialog) { dialog->reject(); });
  QTest::keyClick(filled.window.get(), Qt::Key_P, Qt::ControlModifier);
  EXPECT_TRUE(answer.seen());
}

TEST_F(OfferViewTest, CtrlShiftSSavesTheSheetUnderTheSuggestedName) {
  QTemporaryDir dir;
  CopyFixture f;
  view().show(f.listing, f.context.selection, f.list);
  activate();
  // The current line decides what is saved: its offer alone goes into the sheet, and its house
  // into the suggested name.
  tree().setCurrentItem(tree().topLevelItem(0));
  view().setSaveFolder(dir.path());
  QString suggested;
  WhenShown<QFileDialog> answer("saveOfferDialog", [&](QFileDialog* dialog) {
    suggested = dialog->selectedFiles().value(0);
    // QFileDialog declares accept() protected, while in QDialog it is public. The call through the
    // base class is virtual and so still runs QFileDialog's own version, with its checks of the
    // name.
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, as the Save button
  });
  QTest::keyClick(filled.window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(answer.seen());
  EXPECT_EQ(suggested, dir.filePath("Sarti_Vila_Marija_04.07-14.07.pdf"));
  const std::string text =
      ostest::runCommand("pdftotext -raw '" + dir.filePath("Sarti_Vila_Marija_04.07-14.07.pdf").toStdString() + "' -");
  EXPECT_NE(text.find("Rani booking popust je 10%. Konačna cena: 324€"), std::string::npos) << text;
  EXPECT_EQ(text.find("Vila Đurđica"), std::string::npos) << text;  // only the selected offer
}

// Qt's save dialog in Serbian, as the program installs it at start: its
// buttons, the question before it replaces a file, and the print dialog.
// It opens in the documents folder, then in the folder last saved into.
TEST_F(OfferViewTest, TheSaveDialogSpeaksSerbianAndRemembersItsFolder) {
  // Done before a dialog is created, because the dialog's texts are looked up while it is being
  // built.
  ASSERT_TRUE(installTranslations(apptest::qtApp()));
  QTemporaryDir home;
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  CopyFixture f;
  OfferView& fresh = view();  // as at start: no folder set
  fresh.show(f.listing, f.context.selection, f.list);
  tree().setCurrentItem(tree().topLevelItem(0));
  QStringList buttons;
  QString folder;
  WhenShown<QFileDialog> answer("saveOfferDialog", [&](QFileDialog* dialog) {
    for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>()) {
      // The mnemonic sign is removed, so the comparison does not depend on which letter is
      // underlined.
      for (QAbstractButton* button : box->buttons()) buttons << button->text().remove('&');
    }
    folder = dialog->directory().absolutePath();
    dialog->reject();
  });
  // Triggering the action blocks until the dialog is closed, so the call is queued and runs inside
  // the event loop of qWaitFor below.
  QMetaObject::invokeMethod(fresh.saveAction, &QAction::trigger, Qt::QueuedConnection);
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer.seen(); }, 5000));
  EXPECT_TRUE(buttons.contains("Sačuvaj")) << buttons.join(", ").toStdString();
  EXPECT_TRUE(buttons.contains("Otkaži")) << buttons.join(", ").toStdString();
  // Where the documents folder does not exist, as may be the case on a bare test machine, the
  // dialog starts in the home folder.
  EXPECT_EQ(folder, QDir(QDir(documents).exists() ? documents : QDir::homePath()).absolutePath());
  // The question before replacing a file, and the print dialog.
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?"),
            "%1 već postoji.\nDa li želite da je zamenite?");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Da");
  EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "&Print"), "Š&tampaj");

  // Saved into another folder, the next save opens there.
  fresh.setSaveFolder(home.path());
  // Accepting the suggested name really writes a sheet into home; the third dialog then has to
  // open in that folder again.
  WhenShown<QFileDialog> save("saveOfferDialog", [](QFileDialog* dialog) { static_cast<QDialog*>(dialog)->accept(); });
  QMetaObject::invokeMethod(fresh.saveAction, &QAction::trigger, Qt::QueuedConnection);
  ASSERT_TRUE(QTest::qWaitFor([&] { return save.seen(); }, 5000));
  QString again;
  WhenShown<QFileDialog> reopened("saveOfferDialog", [&](QFileDialog* dialog) {
    again = dialog->directory().absolutePath();
    dialog->reject();
  });
  QMetaObject::invokeMethod(fresh.saveAction, &QAction::trigger, Qt::QueuedConnection);
  ASSERT_TRUE(QTest::qWaitFor([&] { return reopened.seen(); }, 5000));
  EXPECT_EQ(again, QDir(home.path()).absolutePath());
}

// The save dialog's details in Serbian, Latin script, whatever the system's
// locale (the tests run in the C locale): the type of a PDF file, its size
// and its date.
TEST_F(OfferViewTest, TheSaveDialogListsTypesSizesAndDatesInSerbianLatin) {
  ASSERT_TRUE(installTranslations(apptest::qtApp()));
  EXPECT_EQ(serbianLatin(QStringLiteral("ПДФ документ")), QStringLiteral("PDF dokument"));
  // Covers the letters that become two: Љ gives "Lj", њ gives "nj" and Џ gives "Dž", with just the
  // first of the two in upper case.
  EXPECT_EQ(serbianLatin(QStringLiteral("Љубав, њива, Џак, ђак, ћуп, жир")),
            QStringLiteral("Ljubav, njiva, Džak, đak, ćup, žir"));
  QTemporaryDir folder;
  const QString pdf = folder.filePath(QStringLiteral("ponuda.pdf"));
  // 9 bytes of header and 28 * 1024 + 40 of filling make 28721. Divided by 1024 that is 28.048, so
  // the size shown needs decimals and reveals which separator is used.
  ftptest::writeFile(pdf.toStdString(), "%PDF-1.4\n" + std::string(28 * 1024 + 40, 'x'));
  CopyFixture f;
  view().show(f.listing, f.context.selection, f.list);
  view().setSaveFolder(folder.path());
  QString type;
  QString size;
  QString date;
  QString expectedDate;
  bool ownDialog = false;
  bool listed = false;
  WhenShown<QFileDialog> answer("saveOfferDialog", [&](QFileDialog* dialog) {
    // The system's native dialog would have no Qt list view to read from, so the test insists on
    // Qt's own.
    ownDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
    auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
    // If the view is not found, listed stays false and the test fails at its check further down
    // instead of following a null pointer.
    QAbstractItemModel* model = list ? list->model() : nullptr;
    if (model) {
      // Qt's file model reads the folder in the background, so the rows may not be there yet when
      // the dialog appears.
      listed = QTest::qWaitFor([&] { return model->rowCount(list->rootIndex()) > 0; }, 5000);
      for (int r = 0; r < model->rowCount(list->rootIndex()); ++r) {
        if (model->index(r, 0, list->rootIndex()).data().toString() != QStringLiteral("ponuda.pdf")) continue;
        // The columns of Qt's file model are name, size, type and date, in that order.
        size = model->index(r, 1, list->rootIndex()).data().toString();
        type = model->index(r, 2, list->rootIndex()).data().toString();
        date = model->index(r, 3, list->rootIndex()).data().toString();
      }
    }
    // Built from the file's own time stamp and an explicitly named locale, so neither the clock
    // nor the locale of the test run affects the result.
    expectedDate = QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia)
                       .toString(QFileInfo(pdf).lastModified(), QLocale::ShortFormat);
    dialog->reject();
  });
  QMetaObject::invokeMethod(view().saveAction, &QAction::trigger, Qt::QueuedConnection);
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer.seen(); }, 5000));
  EXPECT_TRUE(ownDialog);
  ASSERT_TRUE(listed);
  EXPECT_EQ(type, QStringLiteral("PDF dokument"));
  // 28 721 bytes, with the decimal comma.
  EXPECT_EQ(size, QStringLiteral("28,05 KiB"));
  EXPECT_EQ(date, expectedDate);
  // Two empty strings would also be equal, so the date must have some text as well.
  EXPECT_FALSE(date.isEmpty());
}

TEST_F(OfferViewTest, SavingIntoAReadOnlyFolderGivesAMessageAndLeavesNothing) {
  // As in the sheet's own test, the right to override permissions is given up first, or the folder
  // below would not refuse the file.
  ostest::WithoutFileOverride asUser;
  ASSERT_TRUE(asUser.active());
  QTemporaryDir dir;
  const QString locked = dir.filePath("zakljucano");
  ASSERT_TRUE(QDir().mkpath(locked));
  ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  CopyFixture f;
  view().show(f.listing, f.context.selection, f.list);
  activate();
  // In place before the save, because the message appears while the key press is still being
  // handled.
  apptest::MessageAnswerer messages;
  view().setSaveFolder(locked);
  WhenShown<QFileDialog> answer("saveOfferDialog", [&](QFileDialog* dialog) {
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, as the Save button
  });
  QTest::keyClick(filled.window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(answer.seen());
  // Exactly one message, so a failure that is reported twice would be caught as well.
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].caption, "Problem");
  // No line was made current in this test, so the whole listing is saved and the name says
  // "Sve_kuće" instead of a house.
  EXPECT_EQ(messages.messages[0].text,
            "Ponuda nije sačuvana: u fascikli " + locked + " nije moguće napraviti datoteku Sarti_Sve_kuće_04.07-14.07.pdf.")
      << messages.messages[0].text.toStdString();
  EXPECT_TRUE(QDir(locked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
  // Makes the folder writable again, so that the temporary directory can be cleared even if
  // something was left in it.
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace
}  // namespace kalkulo
