// mainWindow: the program's only window with its 24 controls, and a status
// line about the availability. Every control's objectName is its name below.
// The band of selectors keeps its place at the top left; when the window
// grows, the result tree takes the room, with the status line and the
// disclaimer along the bottom edge. 970 x 600 is the default and the
// smallest size (a screen smaller than that scrolls the client area).
#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>
#include <QTimer>
#include <QPointer>
#include <QWidget>

#include "app/fonts.h"
#include "app/window_geometry.h"
#include "app/window_texts.h"
#include "offers/offer_text.h"
#include "pricelist/selection.h"

namespace kalkulo {

class OfferView;

inline constexpr int WindowLeft = 300;
inline constexpr int WindowTop = 300;
inline constexpr int ClientWidth = 970;
inline constexpr int ClientHeight = 600;

inline constexpr int DisclaimerRightMargin = 4;
inline constexpr int StatusLeft = 10;
inline constexpr int StatusGap = 10;  // between the status line and the disclaimer
inline constexpr int StatusIconGap = 4;  // between the status line's icon and its text

// Sold lines: grey, yet at least 4.5:1 against the tree's white.
inline const QColor SoldTextColour{112, 112, 112};
// The height of the selectors' room, which the buttons of the button band
// share.
inline constexpr int SelectorHeight = 30;


class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // buildMainWindow: the window titled AppTitle at (left, top) with a
  // client area of width x height (also its smallest size), and the
  // controls in their order of creation. The caller shows it.
  MainWindow(const Fonts& fonts, int left, int top, int width, int height);

  // The states the controls have before the price list is read; own
  // transport, so selection.byBus becomes false.
  void setInitialControlStates(SelectionState& selection);

  // Shows the transport mode: the button (a toggle, pressed for the bus)
  // with the mode's caption, and the departure place only for the bus.
  void showTransport(bool byBus);

  QPushButton* buttonTransport;
  QComboBox* comboResort;
  QComboBox* comboHouse;
  QComboBox* comboMonth;
  QComboBox* comboShift;
  QGroupBox* frameGroupAccommodation;
  QGroupBox* frameGroupPeriod;
  QGroupBox* frameGroupTransport;
  QGroupBox* frameAdults;
  QComboBox* comboDeparture;
  QGroupBox* frameChildren6to12;
  QGroupBox* frameChildrenUnder6;
  QGroupBox* frameTransport;
  QGroupBox* frameDeparture;
  QGroupBox* frameResort;
  QGroupBox* frameHouse;
  QGroupBox* frameMonth;
  QGroupBox* frameShift;
  QTreeWidget* treeOffers;
  QComboBox* comboAdults;
  QComboBox* comboChildren6to12;
  QComboBox* comboChildrenUnder6;
  QLabel* imageLogo;
  QLabel* textDisclaimer;
  // The state of the availability, in the free space at the bottom left:
  // an icon (shown when the state is not current) and the text.
  QLabel* iconStatus;
  QLabel* textStatus;

  // The result tree's offers, copy, print and save (not a control).
  OfferView* offerView;

  // The client area that holds the controls (their parent), and the scroll
  // area around it, which scrolls only when the screen is smaller than the
  // window.
  QWidget* clientArea() const { return client_; }
  QScrollArea* scrollClient() const { return scrollClient_; }

  // Puts the tree, the lines of the tree area, the status line and the
  // disclaimer in their places for the client area's size. Runs by itself
  // whenever the client area changes size.
  void layoutClient();
  // Adds a button to the band at the top of the tree's area (the
  // comparisons), after those already there; the band shows once it holds
  // a button. The button is as tall as the selectors.
  void addBandButton(QPushButton* button);
  QWidget* buttonBand() const { return buttonBand_; }

  // A line at the top of the tree's area (the availability banner): while
  // it is visible the tree gives up its height, so that it covers no offer.
  void setTreeAreaLine(QWidget* line);
  // A widget docked below the tree (the comparison), height pixels high
  // (nullptr: none). The window grows to hold it where the screen has room
  // (downwards, then upwards), and the tree gives up the rest; the tree
  // keeps at least MinimumTreeHeight.
  void setDocked(QWidget* widget, int height);
  QWidget* docked() const { return docked_; }

  // Where the window opens when nothing is remembered: centred on the
  // screen that holds the pointer (the primary screen without one).
  void centreOnPointerScreen();
  // The place to remember, and a remembered place taken again: only where
  // it fits the screens now (false, and nothing changed, otherwise).
  WindowGeometry geometryToRemember() const;
  bool restore(const WindowGeometry& geometry);

 signals:
  // The user closed the window; the event loop ends at once.
  void closeRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // When the window is first shown, and again while a window manager
  // frames it: if the frame reaches past the available screen area, the
  // window moves inside it, and on a screen too small for it the window
  // shrinks to the screen and its client area scrolls.
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitToScreen();
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The window manager's frame around the window (none while it has none).
  QMargins windowFrame() const;
  // While the window settles after it is first shown: once it has a
  // frame, the frame is fitted to the screen.
  void fitWhileSettling();
  void settlingTick();

  // Ticks while the window settles: a window manager frames the window
  // after it is shown, may frame it without moving it (no event tells of
  // the frame then) and may pass over a move asked while it frames, so the
  // fit is checked for a while after the frame is first seen.
  QTimer* settling_ = nullptr;
  int settlingTicks_ = 0;
  int framedAtTick_ = -1;

  QSize clientSize_;
  QScrollArea* scrollClient_ = nullptr;
  QWidget* client_ = nullptr;
  bool placed_ = false;
  QWidget* buttonBand_ = nullptr;
  QPointer<QWidget> treeAreaLine_;
  QPointer<QWidget> docked_;
  int dockedHeight_ = 0;
  int grownForDock_ = 0;  // how much the window grew to hold the docked widget
  int movedForDock_ = 0;  // how far up it moved for that
};

// The result tree keeps at least this height when a widget is docked below
// it.
inline constexpr int MinimumTreeHeight = 120;

// Where a window of the given outer size goes: at wanted when it fits the
// available screen area, otherwise moved as little as needed to lie inside
// it (its top-left corner inside when it is larger than the area).
QPoint placeOnScreen(QPoint wanted, QSize outer, const QRect& available);

// The text of a selector: its selected item, or the empty text.
std::u16string selectorText(const QComboBox& combo);

}  // namespace kalkulo
