#include "Vude/Toolkit/DeskMenu.h"

#include "Vude/Toolkit/PointerHover.h"
#include "VudeUI/qt/ContinuousCorners.h"
#include "VudeUI/qt/QtTokens.h"
#include "VudeUI/qt/SymbolCatalog.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

#include <cmath>

namespace {

const char* const kRoleProperty = "vudeMenuRole";
constexpr double kShortcutGap = 24;
constexpr double kArrowColumn = 14;
constexpr double kSeparatorInset = 6;
constexpr double kCheckSize = 10;

/// Draws the menus of the notch: every panel, row and separator. The item
/// a row shows is found by the row's place, so a plain QMenu needs nothing
/// of its own beyond this style and the role its actions carry.
class DeskMenuStyle final : public QProxyStyle {
public:
    DeskMenuStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        case PM_MenuPanelWidth:
            return 1;
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            return int(DeskMenu::panelPadding) - 1;
        case PM_MenuDesktopFrameWidth:
            return 0;
        case PM_SubMenuOverlap:
            return -int(DeskMenu::panelPadding);
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        switch (hint) {
        case SH_Menu_FlashTriggeredItem:
        case SH_Menu_Scrollable:
            return 0;
        case SH_Menu_SupportsSections:
            return 0;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type != CT_MenuItem || !item)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        if (item->menuItemType == QStyleOptionMenuItem::Separator)
            return {size.width(), int(DeskMenu::separatorHeight)};
        double width = size.width() + 2 * DeskMenu::rowPaddingX;
        if (item->menuHasCheckableItems)
            width += DeskMenu::checkColumn;
        if (item->text.contains(QLatin1Char('\t')))
            width += kShortcutGap;
        if (item->menuItemType == QStyleOptionMenuItem::SubMenu)
            width += kArrowColumn;
        return {int(std::ceil(width)), int(DeskMenu::rowHeight)};
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        switch (element) {
        // Square corners: rounded ones need a see-through window, which a
        // plain X session has no compositor for, or a mask, which would
        // cut away the corner the pointer opened the menu at.
        case PE_PanelMenu:
            painter->fillRect(option->rect, toQColor(Vude::Ink::x850));
            return;
        case PE_FrameMenu:
            painter->save();
            painter->setPen(QPen(toQColor(Vude::Ink::x600), 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
            painter->restore();
            return;
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_MenuEmptyArea)
            return; // the panel is drawn already
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuItem || !item) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        drawItem(*item, *painter, roleAt(widget, item->rect));
        painter->restore();
    }

private:
    static DeskMenu::Role roleAt(const QWidget* widget, const QRect& rect)
    {
        const auto* menu = qobject_cast<const QMenu*>(widget);
        const QAction* action = menu ? menu->actionAt(rect.center()) : nullptr;
        return action ? DeskMenu::role(*action) : DeskMenu::Role::normal;
    }

    static void drawItem(const QStyleOptionMenuItem& item, QPainter& painter, DeskMenu::Role role)
    {
        const QRectF row = item.rect;
        if (item.menuItemType == QStyleOptionMenuItem::Separator) {
            const double y = std::floor(row.center().y());
            painter.fillRect(QRectF(row.left() + kSeparatorInset, y, row.width() - 2 * kSeparatorInset, 1),
                             toQColor(Vude::Ink::x700));
            return;
        }
        const bool enabled = item.state & QStyle::State_Enabled;
        const bool selected = item.state & QStyle::State_Selected;
        const DeskMenu::ItemLook look = DeskMenu::itemLook(role, selected, enabled);
        if (look.fill)
            painter.fillPath(continuousRoundedRect(row, DeskMenu::rowRadius), toQColor(*look.fill));

        const QColor ink = toQColor(look.text);
        double left = row.left() + DeskMenu::rowPaddingX;
        double right = row.right() + 1 - DeskMenu::rowPaddingX;
        if (item.menuHasCheckableItems) {
            if (item.checked && item.checkType != QStyleOptionMenuItem::NotCheckable) {
                const double side = std::ceil(kCheckSize * SymbolCatalog::kOpticalScale);
                SymbolCatalog::draw(painter, QRectF(left - 2, row.center().y() - side / 2, side, side), "checkmark",
                                    ink, kCheckSize);
            }
            left += DeskMenu::checkColumn;
        }
        if (item.menuItemType == QStyleOptionMenuItem::SubMenu) {
            const double x = right - 3;
            const double y = row.center().y();
            QPainterPath chevron;
            chevron.moveTo(x - 3, y - 4);
            chevron.lineTo(x + 1, y);
            chevron.lineTo(x - 3, y + 4);
            painter.strokePath(chevron, QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            right -= kArrowColumn;
        }

        const qsizetype tab = item.text.indexOf(QLatin1Char('\t'));
        const QString title = tab < 0 ? item.text : item.text.left(tab);
        painter.setFont(item.font);
        if (tab >= 0) {
            const QString keys = item.text.mid(tab + 1);
            painter.setPen(selected && enabled ? ink : toQColor(Vude::Stone::x400));
            painter.drawText(QRectF(left, row.top(), right - left, row.height()),
                             Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, keys);
            right -= QFontMetricsF(item.font).horizontalAdvance(keys) + kShortcutGap;
        }
        painter.setPen(ink);
        const QString shown = QFontMetricsF(item.font).elidedText(title, Qt::ElideRight, std::max(0.0, right - left),
                                                                  Qt::TextHideMnemonic);
        painter.drawText(QRectF(left, row.top(), std::max(0.0, right - left), row.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextHideMnemonic, shown);
    }
};

QStyle& deskMenuStyle()
{
    // One for every menu; it goes with the application.
    static QPointer<QStyle> style;
    if (!style) {
        style = new DeskMenuStyle;
        style->setParent(qApp);
    }
    return *style;
}

} // namespace

namespace DeskMenu {

ItemLook itemLook(Role role, bool selected, bool enabled)
{
    if (!enabled)
        return {Vude::Stone::x400, std::nullopt};
    const bool destructive = role == Role::destructive;
    if (selected)
        return {Vude::Stone::x100, destructive ? Vude::Semantic::oxblood : Vude::Ink::x700};
    return {destructive ? Vude::Semantic::oxblood : Vude::Stone::x100, std::nullopt};
}

std::unique_ptr<QMenu> make()
{
    auto menu = std::make_unique<QMenu>();
    applyLook(*menu);
    return menu;
}

void applyLook(QMenu& menu)
{
    QStyle& style = deskMenuStyle();
    QPalette palette = menu.palette();
    palette.setColor(QPalette::Window, toQColor(Vude::Ink::x850));
    palette.setColor(QPalette::WindowText, toQColor(Vude::Stone::x100));
    palette.setColor(QPalette::Text, toQColor(Vude::Stone::x100));
    palette.setColor(QPalette::ButtonText, toQColor(Vude::Stone::x100));
    QList<QMenu*> menus = menu.findChildren<QMenu*>();
    menus.prepend(&menu);
    for (QMenu* each : menus) {
        each->setStyle(&style);
        each->setPalette(palette);
        each->setFont(systemFont(textSize));
    }
}

QAction* addItem(QMenu& menu, const QString& title, std::function<void()> action, Role role)
{
    QAction* item = menu.addAction(title);
    setRole(*item, role);
    QObject::connect(item, &QAction::triggered, item, [action = std::move(action)] {
        if (action)
            action();
    });
    return item;
}

void setRole(QAction& action, Role role)
{
    action.setProperty(kRoleProperty, role == Role::destructive ? QStringLiteral("destructive") : QString());
}

Role role(const QAction& action)
{
    return action.property(kRoleProperty).toString() == QLatin1String("destructive") ? Role::destructive
                                                                                      : Role::normal;
}

void popUp(QMenu& menu, QWidget& owner, QPoint globalPos)
{
    const QPointer<QWidget> around(owner.parentWidget() ? owner.parentWidget() : &owner);
    menu.exec(globalPos);
    if (around)
        PointerHover::recheck(*around);
}

} // namespace DeskMenu
