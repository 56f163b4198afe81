#pragma once
// Painting of the program's rounded boxes (cards, buttons): a fill inside a
// border.
//
// A stroked border gives Qt's raster engine a span per pixel of its outline,
// and the engine hands every batch of more than about a hundred spans to its
// painting threads in parts: each part a thread wake-up and a wait, for a
// few pixels of work. So a border is painted as the box's whole shape in the
// border's colour, under the fill.
#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QRectF>

// A rounded box whose border's outer edge is `outer`, with `outerRadius`
// there: a border of `borderWidth` in `border` (none when the width is 0 or
// the colour transparent) and `fill` inside it. Antialiasing is the
// painter's. A see-through fill keeps a stroked border, since the border's
// colour must not show through it.
// Whether `brush` hides what lies under it (a solid or gradient brush whose
// every colour is opaque).
bool isOpaqueBrush(const QBrush &brush);

void paintBorderedBox(QPainter &p, const QRectF &outer, double outerRadius, const QBrush &fill, const QColor &border,
                      double borderWidth);
