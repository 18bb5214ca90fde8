#include "VudeUI/qt/CapsuleGlow.h"

#include "VudeUI/qt/ContinuousCorners.h"
#include "VudeUI/qt/GaussianBlur.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

double CapsuleGlow::margin(double radius)
{
    return std::ceil(3 * radius / 2);
}

QImage CapsuleGlow::image(QSizeF size, double radius, const QColor& colour, qreal devicePixelRatio)
{
    if (size.isEmpty() || !(devicePixelRatio > 0))
        return {};
    const double sigma = radius / 2;
    const double reach = margin(radius);
    const QSizeF whole = size + QSizeF(2 * reach, 2 * reach);
    QImage silhouette(QSize(int(std::ceil(whole.width() * devicePixelRatio)),
                            int(std::ceil(whole.height() * devicePixelRatio))),
                      QImage::Format_ARGB32_Premultiplied);
    silhouette.fill(Qt::transparent);
    {
        QPainter painter(&silhouette);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(devicePixelRatio, devicePixelRatio);
        const QRectF capsule(QPointF(reach, reach), size);
        painter.fillPath(continuousRoundedRect(capsule, std::min(size.width(), size.height()) / 2), Qt::black);
    }
    const QImage blurred =
        gaussianBlurred(silhouette.convertToFormat(QImage::Format_Alpha8), sigma * devicePixelRatio);
    QImage glow(blurred.size(), QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    {
        QPainter painter(&glow);
        painter.drawImage(0, 0, blurred);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(glow.rect(), colour);
    }
    glow.setDevicePixelRatio(devicePixelRatio);
    return glow;
}

void CapsuleGlow::draw(QPainter& painter, const QRectF& capsule, const QImage& glow)
{
    if (glow.isNull())
        return;
    const QSizeF size = glow.deviceIndependentSize();
    painter.drawImage(QPointF(capsule.center().x() - size.width() / 2, capsule.center().y() - size.height() / 2),
                      glow);
}
