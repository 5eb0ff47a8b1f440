// Draws the agency's artwork: the logo (207 x 135, RGBA, rounded transparent
// corners: a sun over the sea and the word "Veluna") and the program icon in
// the sizes of the desktop theme, and as a scalable SVG of the same shapes.
//
//   kalkulo_draw_artwork ASSETS_DIR
//
// writes ASSETS_DIR/logo.png, ASSETS_DIR/icons/hicolor/NxN/apps/kalkulo.png
// and ASSETS_DIR/icons/hicolor/scalable/apps/kalkulo.svg.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>

namespace {

// The bitmaps and the SVG both take their main colours from these constants, so a change here
// reaches both. The rays and wave crests have their colours written out separately in drawScene
// and drawIconSvg.
const QColor SkyTop(255, 214, 140);
const QColor SkyBottom(255, 244, 222);
const QColor SunInner(255, 196, 40);
const QColor SunOuter(246, 130, 30);
const QColor SeaTop(38, 150, 200);
const QColor SeaBottom(10, 70, 140);
const QColor Ink(12, 58, 112);

// One wave band across the whole width: the top edge is a sine line.
QPainterPath waveBand(double width, double height, double top, double amplitude, double period, double phase) {
  QPainterPath path;
  // The outline starts at the bottom left, follows the sine line to the right and returns along
  // the bottom, so filling it colours all between the wave and height.
  path.moveTo(0, height);
  // Going one step past width makes the last sample reach the right edge even when the width is
  // not a whole number.
  for (double x = 0; x <= width + 1; x += 1) {
    // x / period + phase counts whole waves, and 2 * M_PI turns that into radians. A phase of 0.3
    // therefore shifts the line by 0.3 of a period.
    path.lineTo(x, top + amplitude * std::sin((x / period + phase) * 2 * M_PI));
  }
  path.lineTo(width, height);
  path.closeSubpath();
  return path;
}

// Sun and sea inside a rounded rectangle; the corners stay transparent.
void drawScene(QPainter& p, const QRectF& box, double radius, double horizon, bool manyWaves) {
  QPainterPath clip;
  clip.addRoundedRect(box, radius, radius);
  // Set before anything is painted, since the sky, the rays and the waves are all drawn without
  // regard to the rounded corners.
  p.setClipPath(clip);

  // horizon is a distance from the top of the box, not an image coordinate. Below it the gradient
  // goes on with its last colour, and the sea later covers that part.
  QLinearGradient sky(box.topLeft(), QPointF(box.left(), box.top() + horizon));
  sky.setColorAt(0, SkyTop);
  sky.setColorAt(1, SkyBottom);
  p.fillRect(box, sky);

  // The centre lies slightly above the horizon, and the sea painted afterwards hides the lower
  // part of the sun. For the logo the radius is 135 * 0.24 = 32.4 and the centre is at 74 - 4.86 =
  // 69.14.
  const double sunRadius = box.height() * 0.24;
  const QPointF sunCentre(box.center().x(), box.top() + horizon - sunRadius * 0.15);
  p.setPen(Qt::NoPen);
  // Rays
  p.setBrush(QColor(255, 190, 70, 150));
  for (int i = 0; i < 12; ++i) {
    // Twelve rays stand 30 degrees apart, and the added 15 degrees keep them off the horizontal
    // and vertical axes.
    const double a = i * M_PI / 6 + M_PI / 12;
    QPainterPath ray;
    // The sine is negated because y grows downwards. The base of each ray lies at 1.15 radii,
    // which leaves a gap around the sun, and the tip at 1.75.
    ray.moveTo(sunCentre + QPointF(std::cos(a - 0.09), -std::sin(a - 0.09)) * sunRadius * 1.15);
    ray.lineTo(sunCentre + QPointF(std::cos(a), -std::sin(a)) * sunRadius * 1.75);
    ray.lineTo(sunCentre + QPointF(std::cos(a + 0.09), -std::sin(a + 0.09)) * sunRadius * 1.15);
    ray.closeSubpath();
    p.drawPath(ray);
  }
  QRadialGradient sun(sunCentre, sunRadius);
  sun.setColorAt(0, SunInner);
  sun.setColorAt(1, SunOuter);
  p.setBrush(sun);
  p.drawEllipse(sunCentre, sunRadius, sunRadius);

  const double width = box.width();
  const double height = box.height();
  // waveBand starts at x = 0 and the horizon is relative, so the origin moves to the corner of the
  // box. This has to wait until the sky and sun are drawn, as they use image coordinates.
  p.translate(box.topLeft());
  QLinearGradient sea(0, horizon, 0, height);
  sea.setColorAt(0, SeaTop);
  sea.setColorAt(1, SeaBottom);
  p.setBrush(sea);
  p.drawPath(waveBand(width, height, horizon, height * 0.025, width / 2.5, 0.0));
  p.setBrush(QColor(255, 255, 255, 110));
  const int bands = manyWaves ? 3 : 2;
  for (int i = 1; i <= bands; ++i) {
    // Spreads the crests evenly between horizon and bottom. For the logo, with three bands, the
    // step is 61 / 4 = 15.25, which puts them at 89.25, 104.5 and 119.75.
    const double top = horizon + (height - horizon) * i / (bands + 1.0);
    // The lower edge lies one amplitude below the middle of the wave, so the strip thins to
    // nothing in each trough. Crests nearer the bottom have more waves: 3, 4, then 5 across the
    // width.
    QPainterPath crest = waveBand(width, top + height * 0.02, top, height * 0.02, width / (2.0 + i), i * 0.3);
    p.drawPath(crest);
  }
  // Callers draw their rim afterwards in image coordinates and without the clip. Pen and brush
  // stay as last set here, so callers choose their own.
  p.resetTransform();
  p.setClipping(false);
}

QImage drawLogo() {
  QImage image(207, 135, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so it must be cleared before painting; this also gives the
  // transparent corners.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QRectF box(0, 0, 207, 135);
  drawScene(p, box, 20, 74, true);

  // The agency's name on the sea, with a light shadow.
  QFont font("Liberation Serif");
  // A size in pixels does not depend on the screen resolution, so the name fills the same part of
  // the logo everywhere.
  font.setPixelSize(40);
  font.setBold(true);
  font.setItalic(true);
  p.setFont(font);
  const QRectF textBox(0, 78, 207, 50);
  p.setPen(QColor(0, 30, 70, 140));
  // The shadow is painted first, so that the white letters lie on top of it.
  p.drawText(textBox.translated(1.5, 1.5), Qt::AlignCenter, QStringLiteral("Veluna"));
  p.setPen(QColor(255, 255, 255));
  p.drawText(textBox, Qt::AlignCenter, QStringLiteral("Veluna"));

  // A thin rim keeps the shape crisp on light backgrounds.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(Ink.red(), Ink.green(), Ink.blue(), 120), 1.5));
  // The pen is 1.5 wide and centred on its line, so an inset of 0.75 keeps the whole stroke inside
  // the image.
  p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 20, 20);
  return image;
}

QImage drawIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The margin grows with the icon, from 0.5 pixels at size 16 to 8 at 256. It leaves room for the
  // outer half of the rim, which is centred on the edge of the box.
  const double margin = size / 32.0;
  const QRectF box(margin, margin, size - 2 * margin, size - 2 * margin);
  // Sizes below 64 get two wave crests instead of three.
  drawScene(p, box, size * 0.2, box.height() * 0.6, size >= 64);
  p.setBrush(Qt::NoBrush);
  // The rim is a 64th of the size but at least one pixel: 1 up to size 64, then 2 at 128 and 4 at
  // 256.
  p.setPen(QPen(QColor(Ink.red(), Ink.green(), Ink.blue(), 150), std::max(1.0, size / 64.0)));
  p.drawRoundedRect(box, size * 0.2, size * 0.2);
  return image;
}

// Two padded hex digits per channel, so SunInner (255, 196, 40) becomes #ffc428. Alpha is not
// included; the SVG states opacity in attributes of its own.
QString colour(const QColor& c) {
  return QString("#%1%2%3").arg(c.red(), 2, 16, QChar('0')).arg(c.green(), 2, 16, QChar('0')).arg(c.blue(), 2, 16, QChar('0'));
}

// Always writes a point as the decimal sign, whatever the locale, because a comma would separate
// coordinates in SVG.
QString number(double v) { return QString::number(v, 'f', 2); }

// The points of a wave band's outline, as drawn by waveBand, in SVG path form.
QString wavePath(double left, double width, double height, double top, double amplitude, double period,
                 double phase) {
  // Unlike in waveBand, nothing is translated here, so left is added to each x, and top and height
  // are positions in the whole picture.
  QString d = QString("M%1,%2").arg(number(left), number(height));
  for (double x = 0; x <= width + 1; x += 2) {
    d += QString(" L%1,%2").arg(number(left + x), number(top + amplitude * std::sin((x / period + phase) * 2 * M_PI)));
  }
  d += QString(" L%1,%2 Z").arg(number(left + width), number(height));
  return d;
}

// The icon of drawIcon as SVG, 256 units square.
QString drawIconSvg() {
  // Repeats the proportions of drawIcon and drawScene, so a change there has to be made here too.
  // With 256 units the margin is 8, the inner side 240, the horizon 144 below the box top and the
  // sun's radius 57.6.
  const double size = 256;
  const double margin = size / 32.0;
  const double inner = size - 2 * margin;
  const double radius = size * 0.2;
  const double horizon = inner * 0.6;
  const double sunRadius = inner * 0.24;
  const double cx = margin + inner / 2;
  const double cy = margin + horizon - sunRadius * 0.15;
  QString svg;
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n";
  svg += "  <defs>\n";
  svg += QString("    <clipPath id=\"box\"><rect x=\"%1\" y=\"%1\" width=\"%2\" height=\"%2\" rx=\"%3\"/></clipPath>\n")
             .arg(number(margin), number(inner), number(radius));
  // userSpaceOnUse puts the gradient's ends in the same coordinates as the shapes, so it stops at
  // the horizon although the filled rectangle reaches further down.
  svg += QString("    <linearGradient id=\"sky\" x1=\"0\" y1=\"%1\" x2=\"0\" y2=\"%2\" gradientUnits=\"userSpaceOnUse\">"
                 "<stop offset=\"0\" stop-color=\"%3\"/><stop offset=\"1\" stop-color=\"%4\"/></linearGradient>\n")
             .arg(number(margin), number(margin + horizon), colour(SkyTop), colour(SkyBottom));
  svg += QString("    <radialGradient id=\"sun\" cx=\"%1\" cy=\"%2\" r=\"%3\" gradientUnits=\"userSpaceOnUse\">"
                 "<stop offset=\"0\" stop-color=\"%4\"/><stop offset=\"1\" stop-color=\"%5\"/></radialGradient>\n")
             .arg(number(cx), number(cy), number(sunRadius), colour(SunInner), colour(SunOuter));
  svg += QString("    <linearGradient id=\"sea\" x1=\"0\" y1=\"%1\" x2=\"0\" y2=\"%2\" gradientUnits=\"userSpaceOnUse\">"
                 "<stop offset=\"0\" stop-color=\"%3\"/><stop offset=\"1\" stop-color=\"%4\"/></linearGradient>\n")
             .arg(number(margin + horizon), number(margin + inner), colour(SeaTop), colour(SeaBottom));
  svg += "  </defs>\n  <g clip-path=\"url(#box)\">\n";
  svg += QString("    <rect x=\"%1\" y=\"%1\" width=\"%2\" height=\"%2\" fill=\"url(#sky)\"/>\n").arg(number(margin), number(inner));
  for (int i = 0; i < 12; ++i) {
    const double a = i * M_PI / 6 + M_PI / 12;
    // Turns an angle and a distance from the sun's centre into an "x,y" pair; y is subtracted
    // because it grows downwards.
    auto at = [&](double angle, double r) {
      return QString("%1,%2").arg(number(cx + std::cos(angle) * r), number(cy - std::sin(angle) * r));
    };
    // The ray colour of drawScene: #ffbe46 is (255, 190, 70), and alpha 150 of 255 gives 0.59.
    svg += QString("    <polygon points=\"%1 %2 %3\" fill=\"#ffbe46\" fill-opacity=\"0.59\"/>\n")
               .arg(at(a - 0.09, sunRadius * 1.15), at(a, sunRadius * 1.75), at(a + 0.09, sunRadius * 1.15));
  }
  svg += QString("    <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"url(#sun)\"/>\n").arg(number(cx), number(cy), number(sunRadius));
  const double bottom = margin + inner;
  svg += QString("    <path d=\"%1\" fill=\"url(#sea)\"/>\n")
             .arg(wavePath(margin, inner, bottom, margin + horizon, inner * 0.025, inner / 2.5, 0.0));
  for (int i = 1; i <= 3; ++i) {
    // The spacing of drawScene for three bands: (240 - 144) / 4 = 24, so the crests lie at 176,
    // 200 and 224.
    const double top = margin + horizon + (inner - horizon) * i / 4.0;
    svg += QString("    <path d=\"%1\" fill=\"#ffffff\" fill-opacity=\"0.43\"/>\n")
               .arg(wavePath(margin, inner, top + inner * 0.02, top, inner * 0.02, inner / (2.0 + i), i * 0.3));
  }
  // Ends the clipped group before the rim, whose outer half would otherwise be cut off.
  svg += "  </g>\n";
  svg += QString("  <rect x=\"%1\" y=\"%1\" width=\"%2\" height=\"%2\" rx=\"%3\" fill=\"none\" stroke=\"%4\" "
                 "stroke-opacity=\"0.59\" stroke-width=\"4\"/>\n")
             .arg(number(margin), number(inner), number(radius), colour(Ink));
  svg += "</svg>\n";
  return svg;
}

bool saveText(const QString& text, const QString& file) {
  QDir().mkpath(QFileInfo(file).path());
  QFile out(file);
  // A folder that could not be made shows up here as a failed open. The text is written as UTF-8,
  // as the XML header declares.
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text.toUtf8()) < 0) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
  }
  std::printf("%s\n", qPrintable(file));
  return true;
}

bool save(const QImage& image, const QString& file) {
  QDir().mkpath(QFileInfo(file).path());
  if (!image.save(file, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
  }
  std::printf("%s\n", qPrintable(file));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Created before the argument check, so Qt first takes its own options out of argc and argv.
  // Drawing text on an image also needs this object.
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: kalkulo_draw_artwork ASSETS_DIR\n");
    return 2;
  }
  const QString assets = QString::fromLocal8Bit(argv[1]);
  bool ok = save(drawLogo(), assets + "/logo.png");
  for (int size : {16, 24, 32, 48, 64, 96, 128, 256}) {
    // save stands before && ok, so the remaining sizes are still written after one has failed, and
    // the failure is kept for the exit code. The size fills both places of %2, as in 16x16.
    ok = save(drawIcon(size), QString("%1/icons/hicolor/%2x%2/apps/kalkulo.png").arg(assets).arg(size)) && ok;
  }
  ok = saveText(drawIconSvg(), assets + "/icons/hicolor/scalable/apps/kalkulo.svg") && ok;
  return ok ? 0 : 1;
}
