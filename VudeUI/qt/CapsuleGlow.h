#pragma once
// The soft glow under a capsule: its silhouette blurred and filled with one
// colour. The HUD's glowing bar and its preview in the settings draw the
// same glow from here, so the pill looks like the tile that chose it.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace CapsuleGlow {

/// How far the glow of `radius` (points) reaches beyond the capsule on each
/// side: three deviations of the blur, whose deviation is half the radius.
double margin(double radius);

/// The glow of a capsule of `size` points, blurred by `radius`, in `colour`
/// (its alpha included), at `devicePixelRatio`. The image covers the capsule
/// and `margin(radius)` around it and carries the ratio; null for an empty
/// size.
QImage image(QSizeF size, double radius, const QColor& colour, qreal devicePixelRatio);

/// Draws `glow` (an image()) centred on `capsule`.
void draw(QPainter& painter, const QRectF& capsule, const QImage& glow);

} // namespace CapsuleGlow
