#include "Vude/Toolkit/PointerHover.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QHoverEvent>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace {

const char* const kPendingProperty = "vudeHoverRecheckPending";

/// The widget the pointer is over, if it is inside `area`'s window.
QWidget* widgetUnderPointer(QWidget& area, QPoint global)
{
    QWidget* window = area.window();
    if (QApplication::topLevelAt(global) != window)
        return nullptr;
    QWidget* under = window->childAt(window->mapFromGlobal(global));
    return under ? under : window;
}

void tellLeft(QWidget& widget, QPoint global)
{
    widget.setAttribute(Qt::WA_UnderMouse, false);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&widget, &leave);
    if (widget.testAttribute(Qt::WA_Hover)) {
        QHoverEvent hover(QEvent::HoverLeave, QPointF(-1, -1), global, widget.mapFromGlobal(QPointF(global)));
        QApplication::sendEvent(&widget, &hover);
    }
}

void tellEntered(QWidget& widget, QPoint global)
{
    widget.setAttribute(Qt::WA_UnderMouse, true);
    const QPointF local = widget.mapFromGlobal(QPointF(global));
    QEnterEvent enter(local, local, global);
    QApplication::sendEvent(&widget, &enter);
    if (widget.testAttribute(Qt::WA_Hover)) {
        QHoverEvent hover(QEvent::HoverEnter, local, global, QPointF(-1, -1));
        QApplication::sendEvent(&widget, &hover);
    }
}

} // namespace

namespace PointerHover {

void recheck(QWidget& area)
{
    if (area.property(kPendingProperty).toBool())
        return;
    area.setProperty(kPendingProperty, true);
    QMetaObject::invokeMethod(
        &area,
        [target = QPointer<QWidget>(&area)] {
            if (!target)
                return;
            target->setProperty(kPendingProperty, false);
            recheckNow(*target);
        },
        Qt::QueuedConnection);
}

void recheckNow(QWidget& area)
{
    if (QGuiApplication::mouseButtons() != Qt::NoButton || QApplication::activePopupWidget())
        return;
    // Rows placed by layouts are where they will be drawn only once the
    // layouts have run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    const QPoint global = QCursor::pos();
    QWidget* const under = area.isVisible() ? widgetUnderPointer(area, global) : nullptr;
    // Outer widgets first, as Qt orders its own: leaves from the inside out,
    // enters from the outside in.
    std::vector<QPointer<QWidget>> widgets{&area};
    for (QWidget* child : area.findChildren<QWidget*>())
        widgets.emplace_back(child);
    std::vector<QPointer<QWidget>> left;
    std::vector<QPointer<QWidget>> entered;
    for (const QPointer<QWidget>& widget : widgets) {
        const bool isUnder =
            under && widget->isVisible() && (widget.data() == under || widget->isAncestorOf(under));
        if (isUnder == widget->underMouse())
            continue;
        (isUnder ? entered : left).push_back(widget);
    }
    // A handler may delete widgets, or hide and show others.
    for (auto it = left.rbegin(); it != left.rend(); ++it)
        if (*it)
            tellLeft(**it, global);
    for (const QPointer<QWidget>& widget : entered)
        if (widget)
            tellEntered(*widget, global);
}

} // namespace PointerHover
