#pragma once
// Hover judged again from where the pointer is. Qt tells a widget that the
// pointer entered or left only when the pointer moves (or a menu's grab
// ends, which X reports in a way Qt ignores): rows that move under a still
// pointer keep the look of the row that was there. So after every change
// that moves widgets under the pointer (a list's rows added, removed or
// reordered, a scroll, a menu that closed) their container calls
// `recheck`, and every widget inside it hears Leave or Enter where what it
// believes (Qt's under-mouse mark) differs from what lies under the pointer
// now. Widgets outside the container are left alone: the notch's own hover
// is the window's business.
//
// `recheck` runs on the next turn of the event loop, after the layouts the
// change asked for (several asks in one turn run once); nothing is judged
// while a mouse button is held (a press or a drag owns the pointer) or a
// menu is open.

class QWidget;

namespace PointerHover {

/// Judges hover inside `area` again, soon.
void recheck(QWidget& area);

/// Judges hover inside `area` again, now; pending layouts are done first.
void recheckNow(QWidget& area);

} // namespace PointerHover
