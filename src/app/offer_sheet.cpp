#include "app/offer_sheet.h"

#include <QDate>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>
#include <memory>

#include "app/artwork.h"
#include "app/qt_text.h"
#include "app/window_texts.h"
#include "platform/text.h"
#include "pricelist/header.h"

namespace kalkulo {

namespace {

// Page geometry in millimetres (A4 portrait).
constexpr double PageWidthMm = 210.0;
constexpr double PageHeightMm = 297.0;
constexpr double SideMarginMm = 18.0;
constexpr double TopMarginMm = 14.0;
constexpr double BottomMarginMm = 14.0;
constexpr double LogoWidthMm = 38.0;
constexpr double PriceColumnMm = 28.0;  // each line's own price, right-aligned
constexpr double IndentMm = 6.0;        // per depth of a line
constexpr double OfferGapMm = 2.5;
constexpr double FooterMm = 7.0;        // room for the page number above the bottom margin

const QColor SoldColour{150, 150, 150};

QFont sheetFont(double points, bool bold = false) {
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

// A text laid out in lines of a given width; bold from boldFrom to the end.
struct Paragraph {
  std::unique_ptr<QTextLayout> layout;
  qreal height = 0;
};

Paragraph layOut(const QString& text, const QFont& font, QPaintDevice* device, qreal width,
                 qsizetype boldFrom = -1) {
  Paragraph p;
  p.layout = std::make_unique<QTextLayout>(text, font, device);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  p.layout->setTextOption(option);
  if (boldFrom >= 0 && boldFrom < text.size()) {
    QTextLayout::FormatRange bold;
    bold.start = static_cast<int>(boldFrom);
    bold.length = static_cast<int>(text.size() - boldFrom);
    bold.format.setFontWeight(QFont::Bold);
    p.layout->setFormats({bold});
  }
  p.layout->beginLayout();
  for (QTextLine line = p.layout->createLine(); line.isValid(); line = p.layout->createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, p.height));
    p.height += line.height();
  }
  p.layout->endLayout();
  return p;
}

// One line of the body, placed on a page.
struct PlacedLine {
  int page = 0;
  QPointF at;
  Paragraph text;
  QString price;  // the line's own price (a unit's, a discount's final price)
  bool sold = false;
};

class SheetPainter {
 public:
  SheetPainter(QPagedPaintDevice& device, const OfferSheet& sheet)
      : device_(device), sheet_(sheet), mm_(device.logicalDpiY() / 25.4) {
    left_ = mm(SideMarginMm);
    right_ = mm(PageWidthMm - SideMarginMm);
    bodyBottom_ = mm(PageHeightMm - BottomMarginMm - FooterMm);
    logo_ = logoImage();
  }

  int paint() {
    const qreal headerBottom = measureHeader();
    place(headerBottom);
    QPainter painter(&device_);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int page = 0; page < pages_; ++page) {
      if (page > 0) device_.newPage();
      paintHeader(painter);
      paintFooter(painter, page);
      for (const PlacedLine& line : lines_) {
        if (line.page == page) paintLine(painter, line);
      }
      if (page == pages_ - 1) {
        painter.setPen(Qt::black);
        disclaimer_.layout->draw(&painter, disclaimerAt_);
      }
    }
    return pages_;
  }

 private:
  qreal mm(double millimetres) const { return millimetres * mm_; }
  qreal width() const { return right_ - left_; }

  QList<QString> rightBlock() const {
    QList<QString> lines;
    if (!sheet_.webHost.empty()) lines.append(toQString(sheet_.webHost));
    lines.append(toQString(std::u16string(IssueDateCaption) + u": " + sheet_.issueDate));
    lines.append(toQString(priceListDateLine(sheet_.context.priceListDate)));
    return lines;
  }

  // The web address stands out; the dates below it are smaller.
  static QFont rightBlockFont(bool webAddress) { return sheetFont(webAddress ? 11 : 9, webAddress); }

  std::u16string_view house() const { return namedHouse(sheet_.listing, sheet_.offers, sheet_.context.selection); }

  // The header's height from the top of the page; lays out its texts.
  qreal measureHeader() {
    const qreal top = mm(TopMarginMm);
    logoSize_ = logo_.isNull() ? QSizeF(0, 0)
                               : QSizeF(mm(LogoWidthMm), mm(LogoWidthMm) * logo_.height() / logo_.width());
    qreal rightHeight = 0;
    bool first = !sheet_.webHost.empty();
    for (qsizetype i = 0; i < rightBlock().size(); ++i) {
      rightHeight += QFontMetricsF(rightBlockFont(first), &device_).lineSpacing();
      first = false;
    }
    qreal y = top + std::max(logoSize_.height(), rightHeight) + mm(5);
    title_ = layOut(toQString(SheetTitle), sheetFont(14, true), &device_, width());
    titleAt_ = QPointF(left_, y);
    y += title_.height + mm(1.5);
    selection_.clear();
    for (const std::u16string& line : selectionLines(sheet_.context, house())) {
      Paragraph p = layOut(toQString(line), sheetFont(10), &device_, width());
      const qreal h = p.height;
      selection_.push_back({QPointF(left_, y), std::move(p)});
      y += h;
    }
    ruleY_ = y + mm(2);
    return ruleY_ + mm(4);
  }

  void paintHeader(QPainter& painter) {
    const qreal top = mm(TopMarginMm);
    if (!logo_.isNull()) painter.drawImage(QRectF(QPointF(left_, top), logoSize_), logo_);
    qreal y = top;
    bool first = !sheet_.webHost.empty();
    painter.setPen(Qt::black);
    for (const QString& line : rightBlock()) {
      const QFont font = rightBlockFont(first);
      const QFontMetricsF metrics(font, &device_);
      painter.setFont(font);
      painter.drawText(QPointF(right_ - metrics.horizontalAdvance(line), y + metrics.ascent()), line);
      y += metrics.lineSpacing();
      first = false;
    }
    title_.layout->draw(&painter, titleAt_);
    for (const auto& [at, p] : selection_) p.layout->draw(&painter, at);
    painter.setPen(QPen(Qt::black, mm(0.3)));
    painter.drawLine(QPointF(left_, ruleY_), QPointF(right_, ruleY_));
  }

  void paintFooter(QPainter& painter, int page) {
    const QFont font = sheetFont(8);
    const QFontMetricsF metrics(font, &device_);
    const QString text = toQString(std::u16string(PageCaption) + u" " + decimalText(page + 1) + u" " +
                                   std::u16string(PageOfCaption) + u" " + decimalText(pages_));
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(right_ - metrics.horizontalAdvance(text), mm(PageHeightMm - BottomMarginMm)), text);
  }

  void paintLine(QPainter& painter, const PlacedLine& line) {
    painter.setPen(line.sold ? SoldColour : QColor(Qt::black));
    line.text.layout->draw(&painter, line.at);
    if (!line.price.isEmpty()) {
      const QFont font = sheetFont(10, true);
      const QFontMetricsF metrics(font, &device_);
      painter.setFont(font);
      const QTextLine first = line.text.layout->lineAt(0);
      painter.drawText(QPointF(right_ - metrics.horizontalAdvance(line.price), line.at.y() + first.ascent()),
                       line.price);
    }
  }

  // The body's lines of one offer (or the advice lines).
  std::vector<PlacedLine> block(const std::vector<OfferItem>& items) {
    std::vector<PlacedLine> out;
    const QFont font = sheetFont(10);
    for (const OfferItem& item : items) {
      const qreal indent = mm(IndentMm) * item.depth;
      PlacedLine line;
      line.text = layOut(toQString(item.text), font, &device_, width() - indent - mm(PriceColumnMm),
                         item.finalPriceAt == std::u16string::npos ? -1 : static_cast<qsizetype>(item.finalPriceAt));
      line.at = QPointF(left_ + indent, 0);
      line.sold = item.sold;
      if (item.price) line.price = toQString(moneyText(*item.price));
      out.push_back(std::move(line));
    }
    return out;
  }

  // Puts every line on a page: an offer stays on one page when it fits on
  // one; the disclaimer follows the last offer.
  void place(qreal headerBottom) {
    const qreal bodyHeight = bodyBottom_ - headerBottom;
    int page = 0;
    qreal y = headerBottom;
    auto putBlock = [&](std::vector<PlacedLine> lines) {
      qreal total = 0;
      for (const PlacedLine& l : lines) total += l.text.height;
      if (y > headerBottom && y + total > bodyBottom_ && total <= bodyHeight) {
        ++page;
        y = headerBottom;
      }
      for (PlacedLine& l : lines) {
        if (y > headerBottom && y + l.text.height > bodyBottom_) {
          ++page;
          y = headerBottom;
        }
        l.page = page;
        l.at.setY(y);
        y += l.text.height;
        lines_.push_back(std::move(l));
      }
      y += mm(OfferGapMm);
    };
    const bool byBus = sheet_.context.selection.byBus;
    bool any = false;
    for (const std::size_t index : sheet_.offers) {
      if (index >= sheet_.listing.offers.size()) continue;
      putBlock(block(standaloneOfferItems(sheet_.listing.offers[index], byBus)));
      any = true;
    }
    if (!any) putBlock(block(offerItems(OfferListing{}, byBus)));
    disclaimer_ = layOut(toQString(Disclaimer), sheetFont(8), &device_, width());
    y += mm(3);
    if (y > headerBottom && y + disclaimer_.height > bodyBottom_) {
      ++page;
      y = headerBottom;
    }
    disclaimerAt_ = QPointF(left_, y);
    pages_ = page + 1;
  }

  QPagedPaintDevice& device_;
  const OfferSheet& sheet_;
  double mm_;
  qreal left_ = 0, right_ = 0, bodyBottom_ = 0;
  QImage logo_;
  QSizeF logoSize_;
  Paragraph title_;
  QPointF titleAt_;
  std::vector<std::pair<QPointF, Paragraph>> selection_;
  qreal ruleY_ = 0;
  std::vector<PlacedLine> lines_;
  Paragraph disclaimer_;
  QPointF disclaimerAt_;
  int pages_ = 1;
};

}  // namespace

std::u16string issueDateToday() { return fromQString(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))); }

QString offerSheetFileName(const OfferSheet& sheet) {
  const SelectionState& s = sheet.context.selection;
  return toQString(sheetFileName(s.resort, namedHouse(sheet.listing, sheet.offers, s), s.shift, PdfSuffix));
}

int paintOfferSheet(QPagedPaintDevice& device, const OfferSheet& sheet) {
  return SheetPainter(device, sheet).paint();
}

SheetSaveOutcome saveOfferSheetPdf(const QString& file, const OfferSheet& sheet) {
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) return SheetSaveOutcome::CannotCreate;
  {
    QPdfWriter writer(&out);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setResolution(300);
    writer.setTitle(toQString(SheetTitle));
    writer.setCreator(toQString(AppTitle));
    paintOfferSheet(writer, sheet);
  }
  // QSaveFile removes its temporary file when the commit fails.
  return out.commit() ? SheetSaveOutcome::Saved : SheetSaveOutcome::WriteFailed;
}

}  // namespace kalkulo
