// The result tree as the agent's tool: the listed offers with each line's
// own price in a second column (a unit's price, a discount's final price),
// always in view at the right (a longer line ends in "…", the full line is
// its tooltip); which nodes were open, the current item
// and the scroll position kept across recalculations; copying an offer or
// the whole listing, printing the offer sheet and saving it as a PDF, from
// the context menu and by shortcut.
#pragma once

#include <QAction>
#include <QObject>
#include <QString>
#include <QTreeWidget>
#include <QWidget>
#include <cstddef>
#include <optional>
#include <string>

#include "app/offer_sheet.h"
#include "offers/listing.h"
#include "offers/offer_text.h"
#include "pricelist/model.h"
#include "pricelist/selection.h"

namespace kalkulo {

inline constexpr int PriceColumn = 1;

class OfferView : public QObject {
  Q_OBJECT

 public:
  // Sets up the tree's columns and context menu and adds the shortcuts to
  // window; both must outlive the view.
  OfferView(QTreeWidget& tree, QWidget& window);

  // The agency's web address for the sheet.
  void setWebHost(std::u16string webHost);

  // Draws the listing for the selection. For every unit listed again, the
  // nodes the user had opened and the current item stay; when the same
  // units are listed, the scroll position stays too. Returns the number of
  // items drawn.
  int show(OfferListing listing, const SelectionState& selection, const PriceList& list);

  const OfferListing& listing() const { return listing_; }

  // The offer of the tree's current item, if it belongs to one.
  std::optional<std::size_t> currentOffer() const;

  // The copy texts: the current offer (empty without one), the whole listing.
  std::u16string currentOfferText() const;
  std::u16string listingText() const;

  // The folder the save dialog opens in (at first the user's documents).
  void setSaveFolder(const QString& folder) { saveFolder_ = folder; }

  // The sheet of the current offer, or of every free offer without one.
  OfferSheet sheet() const;

  QAction* copyOfferAction;  // "Kopiraj ponudu", Ctrl+C
  QAction* copyAllAction;    // "Kopiraj sve ponude", Ctrl+Shift+C
  QAction* printAction;      // "Štampaj ponudu...", Ctrl+P
  QAction* saveAction;       // "Sačuvaj ponudu kao PDF...", Ctrl+Shift+S

 private:
  void copyOffer();
  void copyAll();
  void printSheet();
  void saveSheet();
  void showContextMenu(const QPoint& position);
  // The menu at a point of the viewport, or from the keyboard at the
  // current line.
  void openContextMenu(std::optional<QPoint> position);
  // The text column as wide as the view leaves beside the price.
  void fitColumns();
  bool eventFilter(QObject* watched, QEvent* event) override;

  QTreeWidget& tree_;
  QWidget& window_;
  OfferListing listing_;
  QuoteContext context_;
  std::u16string webHost_;
  QString saveFolder_;  // where the save dialog opens; the last folder saved into
  QWidget* viewport_ = nullptr;  // the tree's viewport, watched for its resizes
};

}  // namespace kalkulo
