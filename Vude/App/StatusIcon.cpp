#include "Vude/App/StatusIcon.h"

#include "VudeUI/Tokens.h"
#include "VudeUI/qt/QtTokens.h"
#include "VudeUI/qt/SymbolCatalog.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace StatusIcon {

QImage image(int side)
{
    QImage icon(side, side, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    const int ring = std::max(1, int(std::lround(side / 20.0)));
    const double inner = side - 2.0 * ring;
    if (inner <= 0)
        return icon;
    // The symbol's box fills what the ring leaves.
    const double size = inner / SymbolCatalog::kOpticalScale;
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box(ring, ring, inner, inner);
    const QColor outline = toQColor(Vude::Ink::x950);
    for (int dy = -ring; dy <= ring; ++dy)
        for (int dx = -ring; dx <= ring; ++dx)
            if (dx * dx + dy * dy <= ring * ring + ring)
                SymbolCatalog::draw(painter, box.translated(dx, dy), symbol, outline, size);
    SymbolCatalog::draw(painter, box, symbol, Qt::white, size);
    return icon;
}

QIcon icon()
{
    QIcon made;
    for (const int side : {16, 22, 24, 32, 48, 64})
        made.addPixmap(QPixmap::fromImage(image(side)));
    return made;
}

} // namespace StatusIcon
