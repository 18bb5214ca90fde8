#pragma once
// The Desk's scratch note: a plain text editor over the one shared note,
// "Notes…" while it is empty, on a dark rounded card; no title of its own.
//
// An edit is saved once typing pauses for `savePause`: the whole text goes
// through the binding (saveNote) and then onCommit runs, so a key costs the
// editor's own work only, however long the note. Hiding the widget (the
// Desk closes, the tab changes, the widget leaves the row) or deleting it
// saves what is waiting at once and commits once more. A note republished
// by the repository is put into the editor only where it differs from what
// the editor holds, so the cursor, the selection and the undo history stay
// (saveNote republishes the very text just typed); putting it there saves
// nothing, and one that comes while an edit waits is taken after the edit
// is saved. Without a repository the editor is empty and read-only. Main
// thread only.

#include "Vude/Desk/DeskWidget.h"
#include "VudeKit/Date.h"
#include "VudeKit/Scheduler.h"

class QPlainTextEdit;

class NotesWidget final : public DeskWidget {
    Q_OBJECT
public:
    static constexpr double textSize = 11;
    static constexpr double padding = 6;
    static constexpr double cornerRadius = 7;
    /// How long typing rests before what was typed is saved.
    static constexpr Duration savePause = std::chrono::milliseconds(400);

    /// `environment` must outlive the widget.
    NotesWidget(const DeskEnvironment& environment, QWidget* parent = nullptr);
    ~NotesWidget() override;

    void bind(const WidgetBinding& binding) override;

    QPlainTextEdit* editor() const { return m_editor; }
    /// The editor's text as it is saved: lines end in "\n".
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    /// Makes the editor hold `text`, changing only what differs.
    void apply(const QString& text);
    void edited();
    /// Saves what waits to be saved, if anything.
    void save();
    void commit();

    Scheduler& m_scheduler;
    NotesBinding m_binding;
    QPlainTextEdit* m_editor = nullptr;
    bool m_applying = false;
    /// Typed and not saved yet.
    bool m_edited = false;
    ScheduledTask m_saveTask;
};
