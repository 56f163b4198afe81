#pragma once
// Painting of the program's rounded boxes (cards, buttons): a fill inside a
// border, in a way Qt's raster engine paints cheaply.
//
// An antialiased shape of more than about a hundred spans is split by the
// raster engine into parts for its painting threads, and every part costs a
// thread wake-up and a wait; a stroked border gives a span per pixel of its
// outline. A page of cards and row buttons spent about a third of its paint
// in those hand-offs. So a border is painted as a filled shape under the
// fill, and tall shapes are painted a band of rows at a time.
#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QRectF>

#include <functional>

// Runs `paint` once per band of a few device rows over `bounds` (logical
// coordinates of the painter), each time clipped to its band, so no single
// fill hands spans to the painting threads. A rotating or skewing painter,
// or a short area, is painted at once.
void paintInRowBands(QPainter &p, const QRectF &bounds, const std::function<void()> &paint);

// A rounded box whose border's outer edge is `outer`, with `outerRadius`
// there: a border of `borderWidth` in `border` (none when the width is 0 or
// the colour transparent) and `fill` inside it. Antialiasing is the
// painter's. The border is painted as the whole box in its colour under the
// fill when the fill is opaque; a see-through fill keeps a stroked border,
// as the fill must not cover the border's colour.
void paintBorderedBox(QPainter &p, const QRectF &outer, double outerRadius, const QBrush &fill, const QColor &border,
                      double borderWidth);
