#pragma once
// The status item's icon: the notch symbol in white ringed by a dark
// outline, so it reads on a light panel as on a dark one (a tray shows the
// pixels it is handed; it cannot colour them as a symbolic theme icon).

#include <QIcon>
#include <QImage>

namespace StatusIcon {

inline constexpr const char* symbol = "rectangle.topthird.inset.filled";

/// The icon drawn on a transparent square `side` pixels wide; the outline
/// is about a twentieth of the side, one pixel at least.
QImage image(int side);

/// The icon at the sizes panels ask for.
QIcon icon();

} // namespace StatusIcon
