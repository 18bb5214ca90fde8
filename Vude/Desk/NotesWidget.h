#pragma once
// The Desk's scratch note: a plain text editor over the one shared note,
// "Notes…" while it is empty, on a dark rounded card; no title of its own.
//
// An edit is saved once typing pauses for `savePause`: the whole text goes
// through the binding (saveNote) and then onCommit runs, so a key costs the
// editor's own work only, however long the note. The widget keeps the
// editor's text as saved in step with each change, so a save takes it
// without reading the document; a long one is made UTF-8 off the main
// thread and handed on when ready, saves always in the order made, and
// whatever is on its way is handed on at once when the widget is deleted.
// Hiding the widget (the Desk closes, the tab changes, the widget leaves the row) or deleting it
// saves what is waiting at once and commits once more. A note republished
// by the repository is put into the editor only where it differs from what
// the editor holds, so the cursor, the selection and the undo history stay
// (saveNote republishes the very text just typed); putting it there saves
// nothing, and one that comes while an edit waits is taken after the edit
// is saved. Without a repository the editor is empty and read-only. Main
// thread only.
//
// A long note (more than `largeText` characters to put in) is not put into
// the editor in one go: its beginning shows at once, read-only, and the rest
// follows a slice of `loadSlice` bytes per turn of the event loop, so the
// main thread answers between slices; then it is editable, with no undo
// history. (A document made off the main thread would cost the editor a
// walk over every line when it takes it.) A newer note handed over meanwhile
// wins; one that is what the editor holds or was last saved costs a
// compare, mostly not even a read of the text.

#include "Vude/Desk/DeskWidget.h"
#include "Vude/Desk/PiecedText.h"
#include "VudeKit/Date.h"
#include "VudeKit/SharedText.h"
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
    /// Put into the editor by slices, and saved off the main thread, beyond
    /// this many characters.
    static constexpr qsizetype largeText = 64 * 1024;
    /// How much of a long note goes into the editor per turn of the event
    /// loop, in UTF-8 bytes.
    static constexpr std::size_t loadSlice = 64 * 1024;
    /// Runs `work` off the main thread; pieces of work may run in any order.
    using Runner = std::function<void(std::function<void()> work)>;

    /// `environment` must outlive the widget.
    NotesWidget(const DeskEnvironment& environment, QWidget* parent = nullptr);
    ~NotesWidget() override;

    void bind(const WidgetBinding& binding) override;

    QPlainTextEdit* editor() const { return m_editor; }
    /// Where a long edit is made into the text saved; the shared thread pool
    /// unless set.
    void setRunner(Runner runner) { m_runner = std::move(runner); }
    /// A long note is being put into the editor: it shows what is in so
    /// far, read-only.
    bool isLoading() const { return m_loading; }
    /// The editor's text as it is saved: lines end in "\n".
    QString text() const { return m_text.joined(); }
    /// Some save is on its way to the binding.
    bool isSaving() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct SaveLine;

    /// Takes the binding's note into the editor, unless what was typed is
    /// not handed on yet.
    void takePublished();
    /// Makes the editor hold `text`, changing only what differs, or all of it
    /// off the main thread when that is long.
    void apply(const SharedText& text);
    /// Shows the beginning of `text` and puts the rest in by slices.
    void load(const SharedText& text);
    /// Puts the next slice of the note being loaded into the editor.
    void loadNext(std::uint64_t generation);
    /// Keeps m_text in step with `document`'s changes from now on.
    void follow(QTextDocument* document);
    void documentChanged(int position, int removed, int added);
    void edited();
    /// Saves what waits to be saved, if anything.
    void save();
    void commit();
    /// A save made `edits` edits in is handed on with `text`; `last`: no
    /// later text is on its way.
    void handingOn(std::uint64_t edits, const SharedText& text, bool last);
    void savesHandedOn();

    Scheduler& m_scheduler;
    NotesBinding m_binding;
    QPlainTextEdit* m_editor = nullptr;
    bool m_applying = false;
    /// Typed and not saved yet.
    bool m_edited = false;
    /// Counts edits, so a save handed on later knows whether the editor
    /// still holds its text.
    std::uint64_t m_edits = 0;
    /// The note as last put into the editor.
    SharedText m_taken;
    ScheduledTask m_saveTask;
    /// What the editor holds (or is loading), as saved; none once typed into.
    std::optional<SharedText> m_holds;
    /// The editor's text as saved, kept in step with its document.
    PiecedText m_text;
    QMetaObject::Connection m_documentWatch;
    /// Saves on their way to the binding, shared with the work converting
    /// them.
    std::shared_ptr<SaveLine> m_saves;
    Runner m_runner;
    bool m_loading = false;
    /// Counts loads, so only the newest goes on.
    std::uint64_t m_loadGeneration = 0;
    /// The note being loaded, and how many of its bytes are in.
    SharedText m_loadText;
    std::size_t m_loaded = 0;
};
