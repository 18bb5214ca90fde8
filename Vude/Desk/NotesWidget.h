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
//
// A long note (more than `largeText` characters to put in) is not typed into
// the editor on the main thread: its beginning shows at once, read-only, the
// whole is made into a document off the main thread (`Runner`, the shared
// thread pool unless set), and that document takes the editor's place when
// ready, editable, with no undo history. A newer note handed over meanwhile
// wins; one that equals what the editor holds or was last saved costs a
// compare, not a conversion of the whole text.

#include "Vude/Desk/DeskWidget.h"
#include "VudeKit/Date.h"
#include "VudeKit/Scheduler.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QPlainTextEdit;
class QTextDocument;

class NotesWidget final : public DeskWidget {
    Q_OBJECT
public:
    static constexpr double textSize = 11;
    static constexpr double padding = 6;
    static constexpr double cornerRadius = 7;
    /// How long typing rests before what was typed is saved.
    static constexpr Duration savePause = std::chrono::milliseconds(400);
    /// Put into the editor off the main thread beyond this many characters.
    static constexpr qsizetype largeText = 64 * 1024;
    /// Runs `work` off the main thread.
    using Runner = std::function<void(std::function<void()> work)>;

    /// `environment` must outlive the widget.
    NotesWidget(const DeskEnvironment& environment, QWidget* parent = nullptr);
    ~NotesWidget() override;

    void bind(const WidgetBinding& binding) override;

    QPlainTextEdit* editor() const { return m_editor; }
    /// Where a long note is made into a document; the shared thread pool
    /// unless set.
    void setRunner(Runner runner) { m_runner = std::move(runner); }
    /// A long note is being made into a document: the editor shows its
    /// beginning, read-only.
    bool isLoading() const { return m_loading; }
    /// The editor's text as it is saved: lines end in "\n".
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    /// Makes the editor hold `text`, changing only what differs, or all of it
    /// off the main thread when that is long.
    void apply(const QString& text);
    /// Shows the beginning of `text` and makes the whole a document off the
    /// main thread.
    void load(const QString& text);
    /// Puts a document made off the main thread into the editor.
    void takeLoaded(std::unique_ptr<QTextDocument> document);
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
    /// The note as last put into the editor.
    std::string m_taken;
    ScheduledTask m_saveTask;
    /// What the editor holds (or is loading), as saved; none once typed into.
    std::optional<std::string> m_holds;
    Runner m_runner;
    bool m_loading = false;
    /// Counts loads, so only the newest is taken.
    std::uint64_t m_loadGeneration = 0;
};
