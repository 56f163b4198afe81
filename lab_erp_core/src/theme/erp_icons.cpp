/*
 * Turns short SVG path strings into icons and recolours icons for painting. glyph() looks up the
 * path body, wraps it in a coloured SVG root and hands it to an icon engine that renders it at the
 * size asked for. tinted() takes an icon's pixmap and replaces its colour while keeping its shape.
 * Three caches save work: one icon per glyph and colour in a static hash, and rendered and tinted
 * pixmaps in QPixmapCache, which may drop entries at any time, so each lookup is ready to draw
 * again.
 */
#include "theme/erp_icons.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <memory>

namespace {

// Renders SVG markup at whatever size is asked, so glyphs stay crisp.
class SvgGlyphEngine : public QIconEngine {
public:
  // The renderer parses m_svg, not the parameter, which the move has emptied; m_svg must therefore
  // stay declared before m_renderer.
  explicit SvgGlyphEngine(QByteArray svg) : m_svg(std::move(svg)), m_renderer(std::make_shared<QSvgRenderer>(m_svg)) {}
  void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override {
    painter->save();
    // Disabled glyphs are the same drawing, only fainter; the save and restore around it keep this
    // opacity from leaking into the caller's later painting.
    if (mode == QIcon::Disabled) painter->setOpacity(0.4);
    // The view box is scaled to fill the rectangle, so the 2-unit stroke of a 24-unit glyph is 2
    // pixels wide at 24 pixels and 4 at 48.
    m_renderer->render(painter, QRectF(rect));
    painter->restore();
  }
  // `state` is left out of the cache key because paint() ignores it; if the drawing ever depends
  // on the state, the key must too.
  QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
    // Rendered once per size and mode; glyphs are repainted in every table row.
    const QString key = QStringLiteral("erpglyph:%1:%2x%3:%4")
                            .arg(quintptr(m_renderer.get()))
                            .arg(size.width())
                            .arg(size.height())
                            .arg(int(mode));
    QPixmap pm;
    if (QPixmapCache::find(key, &pm)) return pm;
    pm = QPixmap(size);
    // A new pixmap starts with undefined contents, and the glyph covers only part of it.
    pm.fill(Qt::transparent);
    {
      // The inner scope ends the painter before the pixmap is shared with the cache.
      QPainter p(&pm);
      paint(&p, QRect(QPoint(0, 0), size), mode, state);
    }
    QPixmapCache::insert(key, pm);
    return pm;
  }
  QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    // Renders at device pixels and then marks the ratio: 20 x 20 at scale 1.5 becomes 30 x 30
    // pixels that still lay out as 20 x 20.
    QSize px = (QSizeF(size) * scale).toSize();
    QPixmap pm = pixmap(px, mode, state);
    // Setting the ratio detaches this copy, so the cached pixmap keeps a ratio of 1 and can serve
    // other requests for the same pixel size.
    pm.setDevicePixelRatio(scale);
    return pm;
  }
  // The copy shares the renderer, and because the cache key holds the renderer's address it also
  // shares the rendered pixmaps.
  QIconEngine *clone() const override { return new SvgGlyphEngine(*this); }
  QString key() const override { return QStringLiteral("ErpSvgGlyph"); }

private:
  QByteArray m_svg;
  // Shared by copies of the icon; parsed once.
  std::shared_ptr<QSvgRenderer> m_renderer;
};

// Wraps a glyph body in a root element whose stroke settings the shapes inherit. The HexRgb name
// has no alpha, so opacity goes in its own attribute: an alpha of 128 gives about 0.502. The body
// is inserted as it is and must be well-formed markup.
QByteArray strokeSvg(const char *body, const QColor &color = Qt::black) {
  return QByteArray("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='") +
         color.name(QColor::HexRgb).toLatin1() + "' stroke-opacity='" + QByteArray::number(color.alphaF()) +
         "' stroke-width='2' stroke-linecap='round' stroke-linejoin='round'>" + body + "</svg>";
}

// Gives only the shapes, in coordinates of the 24 x 24 view box; colour, line width and round caps
// come from strokeSvg(). The switch has no default, so compilers that check enum switches can warn
// when a new glyph lacks a case.
const char *glyphBody(ErpGlyph g) {
  switch (g) {
  case ErpGlyph::home:
    return "<path d='M3.5 10.5 12 3.8l8.5 6.7'/><path d='M5.8 9v10.2a1.3 1.3 0 0 0 1.3 1.3h3.4v-6h3v6h3.4a1.3 1.3 0 0 "
           "0 1.3-1.3V9'/>";
  case ErpGlyph::chevronLeft: return "<path d='M14.5 6 8.5 12l6 6'/>";
  case ErpGlyph::chevronRight: return "<path d='M9.5 6l6 6-6 6'/>";
  case ErpGlyph::chevronDown: return "<path d='M6 9.5l6 6 6-6'/>";
  case ErpGlyph::search: return "<circle cx='10.5' cy='10.5' r='6.5'/><path d='M15.5 15.5 20.5 20.5'/>";
  case ErpGlyph::add: return "<path d='M12 5v14M5 12h14'/>";
  case ErpGlyph::edit: return "<path d='M4 20h4L19 9l-4-4L4 16z'/><path d='M13.5 6.5l4 4'/>";
  case ErpGlyph::trash: return "<path d='M4 7h16M10 7V4.5h4V7M6.5 7l1 13h9l1-13M10 11v5.5M14 11v5.5'/>";
  case ErpGlyph::print:
    return "<path d='M7 9V3.5h10V9'/><rect x='3.5' y='9' width='17' height='8' rx='1.5'/><path d='M7 14h10v6.5H7z'/>";
  case ErpGlyph::refresh: return "<path d='M19.5 12a7.5 7.5 0 1 1-2.2-5.3'/><path d='M19.5 4v4.5H15'/>";
  case ErpGlyph::close: return "<path d='M6 6l12 12M18 6 6 18'/>";
  case ErpGlyph::check: return "<path d='M4.5 12.5l5 5 10-11'/>";
  case ErpGlyph::person: return "<circle cx='12' cy='8' r='4'/><path d='M4.5 20.5c.8-4 3.8-6 7.5-6s6.7 2 7.5 6'/>";
  case ErpGlyph::people:
    return "<circle cx='9' cy='8.5' r='3.5'/><path d='M2.5 20c.6-3.5 3.1-5.5 6.5-5.5s5.9 2 6.5 5.5'/><path d='M15.5 "
           "5.2a3.5 3.5 0 0 1 0 6.6M18 14.8c2 .7 3.2 2.5 3.5 5.2'/>";
  case ErpGlyph::download: return "<path d='M12 4v11M7 10.5l5 5 5-5M4.5 20h15'/>";
  case ErpGlyph::upload: return "<path d='M12 15.5V4.5M7 9l5-5 5 5M4.5 20h15'/>";
  case ErpGlyph::filter: return "<path d='M4 5h16l-6.2 7.5V19l-3.6 1.5v-8z'/>";
  case ErpGlyph::calendar:
    return "<rect x='3.5' y='5' width='17' height='15.5' rx='2'/><path d='M3.5 10h17M8 3v4M16 3v4'/>";
  case ErpGlyph::eye:
    return "<path d='M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z'/><circle cx='12' cy='12' "
           "r='3'/>";
  case ErpGlyph::eyeOff:
    return "<path d='M10 5.8c.6-.2 1.3-.3 2-.3 6 0 9.5 6.5 9.5 6.5a17 17 0 0 1-2.6 3.4M6.4 6.9C3.9 8.6 2.5 12 2.5 "
           "12s3.5 6.5 9.5 6.5c1.7 0 3.2-.5 4.5-1.3'/><path d='M9.9 9.9a3 3 0 0 0 4.2 4.2M3.5 3.5l17 17'/>";
  case ErpGlyph::lock:
    return "<rect x='4.5' y='10.5' width='15' height='10' rx='2'/><path d='M8 10.5V7.5a4 4 0 0 1 8 0v3'/>";
  case ErpGlyph::mail: return "<rect x='3' y='5.5' width='18' height='13' rx='2'/><path d='M3.5 7l8.5 6.5L20.5 7'/>";
  case ErpGlyph::flask:
    return "<path d='M9.5 3.5h5M10.5 3.5v5.5L4.8 18.6A1.3 1.3 0 0 0 6 20.5h12a1.3 1.3 0 0 0 1.2-1.9L13.5 9V3.5'/><path "
           "d='M7.5 14.5h9'/>";
  case ErpGlyph::bolt: return "<path d='M13 2.5 4.5 13.5H11l-1 8 8.5-11H12z'/>";
  case ErpGlyph::qrScanner:
    return "<path d='M3.5 8V3.5H8M16 3.5h4.5V8M20.5 16v4.5H16M8 20.5H3.5V16'/><path d='M7.5 12h9'/>";
  case ErpGlyph::receipt:
    return "<path d='M5.5 3.5h13v17l-2.2-1.5-2.1 1.5-2.2-1.5-2.2 1.5-2.1-1.5-2.2 1.5z'/><path d='M8.5 8h7M8.5 12h7M8.5 "
           "16h4'/>";
  case ErpGlyph::wallet:
    return "<rect x='3' y='6' width='18' height='14' rx='2'/><path d='M3 10h18M16 15h1.5M6 6l9-3 1.5 3'/>";
  case ErpGlyph::chart: return "<path d='M4 20.5h16'/><path d='M6.5 17v-5M11 17V7M15.5 17v-8M20 17V4'/>";
  case ErpGlyph::settings:
    return "<circle cx='12' cy='12' r='3'/><path d='M12 2.5v3M12 18.5v3M2.5 12h3M18.5 12h3M5.3 5.3l2.1 2.1M16.6 "
           "16.6l2.1 2.1M5.3 18.7l2.1-2.1M16.6 7.4l2.1-2.1'/>";
  // The dot is a line half a unit long, which the round caps of the 2-unit stroke turn into a
  // near-round spot; other glyphs draw their dots the same way.
  case ErpGlyph::info: return "<circle cx='12' cy='12' r='9'/><path d='M12 11v5.5M12 7.5v.5'/>";
  case ErpGlyph::warning: return "<path d='M12 3.5 2.5 20h19z'/><path d='M12 10v4.5M12 17.5v.3'/>";
  case ErpGlyph::error: return "<circle cx='12' cy='12' r='9'/><path d='M12 7v6M12 16.5v.5'/>";
  case ErpGlyph::cloud: return "<path d='M7 19a4.5 4.5 0 0 1-.6-9 6 6 0 0 1 11.4 1.5A3.8 3.8 0 0 1 17.5 19z'/>";
  case ErpGlyph::cloudOff:
    return "<path d='M9.3 5.6A6 6 0 0 1 17.8 11.5a3.8 3.8 0 0 1 2.4 6M16 19H7a4.5 4.5 0 0 1-.6-9M3.5 3.5l17 17'/>";
  case ErpGlyph::logout: return "<path d='M10 4.5H5.5v15H10M15 8l4 4-4 4M19 12H9.5'/>";
  case ErpGlyph::report: return "<path d='M6 2.5h8.5L19 7v14.5H6z'/><path d='M14 2.5V7.5h5M9 12h7M9 16h7'/>";
  case ErpGlyph::science: return "<path d='M9 3h6M10 3v6l-5 9a2 2 0 0 0 1.7 3h10.6a2 2 0 0 0 1.7-3l-5-9V3'/>";
  case ErpGlyph::phone:
    return "<path d='M5 3.5h3.5l1.7 4.5-2.2 1.4a11 11 0 0 0 6.6 6.6l1.4-2.2 4.5 1.7V19a1.5 1.5 0 0 1-1.6 1.5C10.6 20 4 "
           "13.4 3.5 5.1A1.5 1.5 0 0 1 5 3.5z'/>";
  case ErpGlyph::bell:
    return "<path d='M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 2H4.5z'/><path d='M10 20.5a2.2 2.2 0 0 0 4 0'/>";
  case ErpGlyph::megaphone:
    return "<path d='M3.5 10v4h3l8 4.5v-13l-8 4.5z'/><path d='M6.5 14l1.5 6h2.5l-1-5.5M18 9.5a3.5 3.5 0 0 1 0 5'/>";
  case ErpGlyph::headset:
    return "<path d='M4.5 14v-2a7.5 7.5 0 0 1 15 0v2'/><rect x='3.5' y='13' width='4' height='6' rx='1.5'/><rect "
           "x='16.5' y='13' width='4' height='6' rx='1.5'/><path d='M18.5 19v.5a2 2 0 0 1-2 2H13'/>";
  case ErpGlyph::keyboard:
    return "<rect x='2.5' y='6' width='19' height='12' rx='2'/><path d='M6 10h.5M9.5 10h.5M13 10h.5M16.5 10h1.5M6 "
           "14h.5M8.5 14h7M17.5 14h.5'/>";
  case ErpGlyph::arrowForward: return "<path d='M4.5 12h14.5M13.5 6.5 19 12l-5.5 5.5'/>";
  case ErpGlyph::microscope:
    return "<path d='M9.5 3.5l3 1.5-3.5 7-3-1.5z'/><path d='M11 8.5a5.5 5.5 0 0 1 3.5 10M4 20.5h16M7 17.5h8'/>";
  case ErpGlyph::checkCircle: return "<circle cx='12' cy='12' r='9'/><path d='M8 12.3l2.8 2.8L16.2 9.5'/>";
  case ErpGlyph::pieChart:
    return "<path d='M12 3.5A8.5 8.5 0 1 0 20.5 12H12z'/><path d='M15 3.8A8.5 8.5 0 0 1 20.2 9H15z'/>";
  case ErpGlyph::personAdd:
    return "<circle cx='10' cy='8' r='4'/><path d='M3 20.5c.7-4 3.5-6 7-6 1.6 0 3 .4 4.2 1.2M18.5 13.5v6M15.5 "
           "16.5h6'/>";
  case ErpGlyph::addBox: return "<rect x='4' y='4' width='16' height='16' rx='2.5'/><path d='M12 8.5v7M8.5 12h7'/>";
  case ErpGlyph::addCircle: return "<circle cx='12' cy='12' r='9'/><path d='M12 8v8M8 12h8'/>";
  case ErpGlyph::medicalCase:
    return "<rect x='3' y='7' width='18' height='13' rx='2'/><path d='M9 7V4.5h6V7M12 10.5v6M9 13.5h6'/>";
  case ErpGlyph::hub:
    return "<circle cx='12' cy='12' r='2.5'/><circle cx='12' cy='4' r='1.5'/><circle cx='19' cy='16' r='1.5'/><circle "
           "cx='5' cy='16' r='1.5'/><path d='M12 5.5v4M17.7 15.2l-3.5-2M6.3 15.2l3.5-2'/>";
  case ErpGlyph::tag: return "<path d='M3.5 12.5V4.5a1 1 0 0 1 1-1h8l8 8-9 9z'/><circle cx='8' cy='8' r='1.5'/>";
  case ErpGlyph::listCheck:
    return "<path d='M10.5 6.5h10M10.5 12h10M10.5 17.5h10'/><path d='M3.5 6.5l1.5 1.5 2.5-3M3.5 12l1.5 1.5 2.5-3M3.5 "
           "17.5l1.5 1.5 2.5-3'/>";
  case ErpGlyph::box:
    return "<path d='M3.5 7.5 12 3.5l8.5 4v9L12 20.5l-8.5-4z'/><path d='M3.5 7.5 12 11.5l8.5-4M12 11.5v9'/>";
  case ErpGlyph::help:
    return "<circle cx='12' cy='12' r='9'/><path d='M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.7.3-1 .9-1 1.7M12 16.8v.4'/>";
  case ErpGlyph::personGear:
    return "<circle cx='10' cy='8' r='4'/><path d='M3 20.5c.7-4 3.5-6 7-6 1 0 1.9.2 2.7.5'/><circle cx='18' cy='17.5' "
           "r='2'/><path d='M18 13.5v1.5M18 20v1.5M14 17.5h1.5M20.5 17.5H22'/>";
  case ErpGlyph::history:
    return "<path d='M3.5 12a8.5 8.5 0 1 0 2.5-6'/><path d='M3.5 4v4.5H8'/><path d='M12 7.5V12l3 2'/>";
  case ErpGlyph::undo: return "<path d='M9 14 4 9l5-5'/><path d='M4 9h10.5a5.5 5.5 0 0 1 0 11H11'/>";
  case ErpGlyph::clock: return "<circle cx='12' cy='12' r='9'/><path d='M12 7v5l3.5 2'/>";
  case ErpGlyph::globe:
    return "<circle cx='12' cy='12' r='9'/><path d='M3 12h18M12 3c2.5 2.5 3.8 5.5 3.8 9s-1.3 6.5-3.8 "
           "9c-2.5-2.5-3.8-5.5-3.8-9S9.5 5.5 12 3z'/>";
  case ErpGlyph::halfCircle:
    // The filled half has to override the root's fill='none', and it drops the stroke because the
    // circle already draws the outline.
    return "<circle cx='12' cy='12' r='9'/><path d='M12 3a9 9 0 0 1 0 18z' fill='black' stroke='none'/><path d='M12 "
           "3v18'/>";
  case ErpGlyph::money:
    return "<rect x='2.5' y='6' width='19' height='12' rx='2'/><circle cx='12' cy='12' r='2.5'/><path d='M6 9.5v5M18 "
           "9.5v5'/>";
  }
  // Reached only by a value outside the enumeration; the icon is then an SVG with no shapes and
  // draws nothing.
  return "";
}

} // namespace

namespace ErpIcons {

// QIcon takes ownership of the engine.
QIcon fromSvg(const QByteArray &svg) { return QIcon(new SvgGlyphEngine(svg)); }

QIcon glyph(ErpGlyph g) { return glyph(g, Qt::black); }

// Call this on the GUI thread: the hash is shared by all callers and has no lock. Its entries stay
// until the program ends, one for each glyph and colour pair used.
QIcon glyph(ErpGlyph g, const QColor &color) {
  // One icon per glyph and colour, so pixmap caches keyed by the icon hit.
  static QHash<QPair<int, QRgb>, QIcon> icons;
  // rgba() includes alpha, so the same colour at two opacities gets two icons.
  const auto key = qMakePair(int(g), color.rgba());
  auto it = icons.constFind(key);
  if (it != icons.constEnd()) return *it;
  QIcon icon = fromSvg(strokeSvg(glyphBody(g), color));
  icons.insert(key, icon);
  return icon;
}

QPixmap tinted(const QIcon &icon, const QSize &size, const QColor &color, qreal devicePixelRatio) {
  // Copies of a QIcon share a cacheKey, while an icon built anew gets another, so callers should
  // hold on to their icon or use glyph() to hit this cache. The ratio is part of the key because
  // 24 x 24 needs 24 pixels a side at ratio 1 but 48 at ratio 2.
  const QString key = QStringLiteral("erptint:%1:%2x%3:%4:%5")
                          .arg(icon.cacheKey())
                          .arg(size.width())
                          .arg(size.height())
                          .arg(color.rgba())
                          .arg(devicePixelRatio);
  QPixmap out;
  if (QPixmapCache::find(key, &out)) return out;
  QPixmap pm = icon.pixmap(size, devicePixelRatio);
  // An icon with nothing to draw gives a null pixmap, which is returned without being cached.
  if (pm.isNull()) return pm;
  out = QPixmap(pm.size());
  // pm.size() above counts device pixels; taking over the ratio makes both pixmaps the same
  // logical size, so the copy below lands one to one.
  out.setDevicePixelRatio(pm.devicePixelRatio());
  out.fill(Qt::transparent);
  {
    QPainter p(&out);
    p.drawPixmap(0, 0, pm);
    // SourceIn paints the new colour only as strongly as the pixel already there: clear pixels
    // stay clear, and a half-covered edge pixel stays half covered under an opaque colour.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The painter works in logical units while this size is in device pixels, so at ratio 2 a 24 x
    // 24 icon gets a 48 x 48 fill, and the surplus is clipped.
    p.fillRect(QRect(QPoint(0, 0), pm.size()), color);
  }
  QPixmapCache::insert(key, out);
  return out;
}

} // namespace ErpIcons
