#pragma once
// The look every context menu over the notch shares: a dark panel in the
// Desk's colours and text colours, and a destructive item ("Delete",
// "Remove") in the destructive colour. A menu gets it with `make` (or
// `applyLook` for a QMenu filled elsewhere, its submenus included); an item
// is marked destructive with `addItem(..., Role::destructive)` or
// `setRole`.
//
// `popUp` shows a menu for a row until it closes: the menu holds the pointer
// meanwhile, so the hover of the rows around is judged again after it.

#include "VudeUI/Tokens.h"

#include <QMenu>
#include <QPoint>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QWidget;

namespace DeskMenu {

enum class Role { normal, destructive };

/// Sizes of the panel and its rows, in points.
inline constexpr double panelPadding = 4;
inline constexpr double rowHeight = 22;
inline constexpr double rowRadius = 5;
inline constexpr double rowPaddingX = 10;
inline constexpr double textSize = 12;
/// The column of check marks, when any item can be checked.
inline constexpr double checkColumn = 16;
inline constexpr double separatorHeight = 9;

/// How a row is drawn: its text, and the fill behind it (none at rest).
struct ItemLook {
    Vude::Color text;
    std::optional<Vude::Color> fill;
    bool operator==(const ItemLook&) const = default;
};

/// The row of an item in `role`, under the pointer or keyboard (`selected`)
/// or not; a disabled item is never selected-looking.
ItemLook itemLook(Role role, bool selected, bool enabled);

/// An empty menu in the Desk's look.
std::unique_ptr<QMenu> make();

/// Gives `menu`, and the submenus it holds now, the Desk's look.
void applyLook(QMenu& menu);

/// Adds an item titled `title` that calls `action` when chosen.
QAction* addItem(QMenu& menu, const QString& title, std::function<void()> action, Role role = Role::normal);

void setRole(QAction& action, Role role);
Role role(const QAction& action);

/// Shows `menu` at `globalPos` and returns once it closed, then has hover
/// judged again among `owner` and its siblings (owner may be gone by then).
void popUp(QMenu& menu, QWidget& owner, QPoint globalPos);

} // namespace DeskMenu
