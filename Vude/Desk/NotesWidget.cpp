#include "Vude/Desk/NotesWidget.h"

#include "Platform/Core/MainThread.h"
#include "Vude/Toolkit/HandedClosure.h"
#include "VudeUI/qt/ContinuousCorners.h"
#include "VudeUI/qt/QtTokens.h"

#include <QPainter>
#include <QPointer>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QThreadPool>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

const QString kPlaceholder = QStringLiteral("Notes…");

/// An editor that keeps every wheel event over it: one it cannot use would
/// reach the notch and swipe the Desk closed.
class NoteEditor final : public QPlainTextEdit {
public:
    explicit NoteEditor(QWidget* parent) : QPlainTextEdit(parent) {}

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        QPlainTextEdit::wheelEvent(event);
        event->accept();
    }
};

} // namespace

namespace {

/// Paragraph and line ends as the note is saved: plain line feeds.
void endLinesAsSaved(QString& text)
{
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
}

/// The whole of `document` as saved. Raw, so a no-break space stays one.
QString savedText(const QTextDocument& document)
{
    QString text = document.toRawText();
    endLinesAsSaved(text);
    return text;
}

} // namespace

/// Saves on their way to the binding: each is handed on once its text is
/// UTF-8, in the order they were made, whatever order the conversions end
/// in. Outlives the widget while work is in flight, so saves made before
/// it went still arrive. Main thread, but for a save's conversion.
struct NotesWidget::SaveLine {
    struct Save {
        enum Stage : int { waiting, converting, converted };

        /// The editor's text, until converted.
        PiecedText typed;
        SharedText text;
        SharedText typedInto;
        /// Only commits: nothing was typed since the last save.
        bool commitOnly = false;
        std::uint64_t edits = 0;
        std::function<void(const SharedText&, const SharedText&)> setText;
        std::function<void()> onCommit;
        std::atomic<int> stage{waiting};
        std::mutex mutex;
        std::condition_variable convertedSignal;

        /// Converts here unless another thread has begun; any thread.
        bool convertHere()
        {
            int expected = waiting;
            if (!stage.compare_exchange_strong(expected, converting))
                return false;
            text = SharedText(typed.joined().toStdString());
            typed = PiecedText();
            {
                const std::lock_guard lock(mutex);
                stage = converted;
            }
            convertedSignal.notify_all();
            return true;
        }
        void waitUntilConverted()
        {
            if (convertHere())
                return;
            std::unique_lock lock(mutex);
            convertedSignal.wait(lock, [this] { return stage == converted; });
        }
    };

    std::deque<std::shared_ptr<Save>> saves;
    QPointer<NotesWidget> widget;
    bool handingOn = false;

    /// Hands on the converted saves at the front, in order.
    void handOnReady()
    {
        if (handingOn)
            return;
        handingOn = true;
        while (!saves.empty() && saves.front()->stage.load() == Save::converted) {
            const std::shared_ptr<Save> save = saves.front();
            saves.pop_front();
            if (!save->commitOnly) {
                const bool last = std::ranges::all_of(saves, [](const auto& later) { return later->commitOnly; });
                if (widget)
                    widget->handingOn(save->edits, save->text, last);
                callHanded(save->setText, save->text, save->typedInto);
            }
            callHanded(save->onCommit);
        }
        handingOn = false;
        if (widget && saves.empty())
            widget->savesHandedOn();
    }

    /// Converts and hands on every save now.
    void flush()
    {
        for (const auto& save : saves)
            save->waitUntilConverted();
        handOnReady();
    }
};


NotesWidget::NotesWidget(const DeskEnvironment& environment, QWidget* parent)
    : DeskWidget(WidgetID::notes, parent), m_scheduler(environment.view.scheduler),
      m_saves(std::make_shared<SaveLine>())
{
    m_saves->widget = this;
    m_editor = new NoteEditor(this);
    // Only a click gives it the keyboard, not the Desk's opening.
    m_editor->setFocusPolicy(Qt::ClickFocus);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setPlaceholderText(kPlaceholder);
    m_editor->setFont(systemFont(textSize));
    m_editor->setTabChangesFocus(false);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setAutoFillBackground(false);
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    palette.setColor(QPalette::Text, toQColor(Vude::Stone::x100));
    palette.setColor(QPalette::PlaceholderText, toQColor(Vude::Stone::x400));
    palette.setColor(QPalette::Highlight, toQColor(Vude::Ink::x600));
    palette.setColor(QPalette::HighlightedText, toQColor(Vude::Stone::x100));
    m_editor->setPalette(palette);
    m_editor->setAccessibleName(kPlaceholder);
    // Until a binding says there is a repository, nothing typed could be kept.
    m_editor->setReadOnly(true);
    follow(m_editor->document());
    connect(m_editor, &QPlainTextEdit::textChanged, this, &NotesWidget::edited);
}

NotesWidget::~NotesWidget()
{
    m_saveTask.cancel();
    // Deleted while shown (the Desk went away at once): commit as hiding would.
    if (isVisible() || m_edited)
        commit();
    // What is on its way is handed on now: the event loop may not turn again.
    m_saves->widget = nullptr;
    m_saves->flush();
}

void NotesWidget::bind(const WidgetBinding& binding)
{
    m_binding = std::get<NotesBinding>(binding);
    // A long note being loaded stays read-only until it is in.
    m_editor->setReadOnly(!m_binding.editable || m_loading);
    takePublished();
}

void NotesWidget::takePublished()
{
    // The editor holds newer text than any note published before it is
    // handed on; handing it on republishes, and that note is taken then.
    if ((m_edited || !m_saves->saves.empty()) && m_binding.editable)
        return;
    SharedText incoming = callHanded(m_binding.text);
    m_taken = incoming;
    // Mostly the very text just saved: no conversion, no walk over the
    // whole document, and mostly not even a compare.
    if (m_holds && *m_holds == incoming) {
        m_holds = std::move(incoming);
        return;
    }
    apply(incoming);
    m_holds = std::move(incoming);
}

void NotesWidget::follow(QTextDocument* document)
{
    disconnect(m_documentWatch);
    m_documentWatch = connect(document, &QTextDocument::contentsChange, this, &NotesWidget::documentChanged);
}

void NotesWidget::documentChanged(int position, int removed, int added)
{
    const QTextDocument* document = m_editor->document();
    // Without the end of the last paragraph, which is no character of the text.
    const qsizetype length = document->characterCount() - 1;
    // What is reported may count that end in, or more than changed: only
    // what lies within each text is taken.
    const qsizetype from = std::clamp<qsizetype>(position, 0, std::min(m_text.size(), length));
    const qsizetype oldEnd = std::clamp<qsizetype>(qsizetype(position) + removed, from, m_text.size());
    const qsizetype newEnd = std::clamp<qsizetype>(qsizetype(position) + added, from, length);
    if (m_text.size() - (oldEnd - from) + (newEnd - from) != length) {
        // Out of step with the report: the whole is read again.
        m_text.assign(savedText(*document));
        return;
    }
    QTextCursor cursor(m_editor->document());
    cursor.setPosition(int(from));
    cursor.setPosition(int(newEnd), QTextCursor::KeepAnchor);
    QString changed = cursor.selectedText();
    endLinesAsSaved(changed);
    m_text.replace(from, oldEnd - from, changed);
}

void NotesWidget::apply(const SharedText& incoming)
{
    if (m_loading) {
        // The newer note overtakes the load in flight. (A UTF-8 text has at
        // least as many bytes as it has UTF-16 units.)
        if (qsizetype(incoming.size()) > largeText) {
            load(incoming);
            return;
        }
        ++m_loadGeneration;
        m_loading = false;
        m_loadText = SharedText();
        m_editor->document()->setUndoRedoEnabled(true);
        m_editor->setReadOnly(!m_binding.editable);
    }
    // Nothing in the editor to keep: a long note is not even converted here.
    if (m_text.isEmpty() && qsizetype(incoming.size()) > largeText) {
        load(incoming);
        return;
    }
    const QString text = QString::fromStdString(incoming.str());
    const QString current = m_text.joined();
    if (text == current)
        return;
    // Only the stretch that differs is replaced: the editor's own cursor
    // moves with the text around it, and the change can be undone.
    const qsizetype shorter = std::min(current.size(), text.size());
    qsizetype prefix = 0;
    while (prefix < shorter && current[prefix] == text[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && current[current.size() - 1 - suffix] == text[text.size() - 1 - suffix])
        ++suffix;
    // Never split a surrogate pair.
    if (prefix > 0 && current[prefix - 1].isHighSurrogate())
        --prefix;
    if (suffix > 0 && current[current.size() - suffix].isLowSurrogate())
        --suffix;

    // Typing a long stretch in costs the main thread about a second per
    // 10 MB.
    if (text.size() - suffix - prefix > largeText) {
        load(incoming);
        return;
    }

    m_applying = true;
    QTextCursor cursor(m_editor->document());
    cursor.setPosition(int(prefix));
    cursor.setPosition(int(current.size() - suffix), QTextCursor::KeepAnchor);
    cursor.insertText(text.mid(prefix, text.size() - suffix - prefix));
    m_applying = false;
}

namespace {

/// Where a slice of at most `size` bytes of `text` from `from` ends: after a
/// line's end where there is one, and never inside a character or between
/// the two halves of a CR LF.
std::size_t sliceEnd(const std::string& text, std::size_t from, std::size_t size)
{
    if (text.size() - from <= size)
        return text.size();
    std::size_t end = from + size;
    if (const std::size_t lineEnd = text.rfind('\n', end - 1); lineEnd != std::string::npos && lineEnd >= from)
        return lineEnd + 1;
    while (end > from + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    if (end > from + 1 && text[end - 1] == '\r' && text[end] == '\n')
        --end;
    return end;
}

} // namespace

void NotesWidget::load(const SharedText& text)
{
    const std::uint64_t generation = ++m_loadGeneration;
    m_loading = true;
    m_editor->setReadOnly(true);
    m_loadText = text;
    // The beginning at once (more than the Desk shows), cut at a line's end
    // where there is one.
    const std::string& all = text.str();
    m_loaded = sliceEnd(all, 0, 4096);
    m_applying = true;
    m_editor->document()->setUndoRedoEnabled(false);
    m_editor->setPlainText(QString::fromUtf8(all.data(), qsizetype(m_loaded)));
    m_applying = false;
    postTo(this, [this, generation] { loadNext(generation); });
}

void NotesWidget::loadNext(std::uint64_t generation)
{
    // A newer load, or none: this one stops.
    if (!m_loading || generation != m_loadGeneration)
        return;
    const std::string& all = m_loadText.str();
    const std::size_t end = sliceEnd(all, m_loaded, loadSlice);
    QTextCursor cursor(m_editor->document());
    cursor.movePosition(QTextCursor::End);
    m_applying = true;
    cursor.insertText(QString::fromUtf8(all.data() + m_loaded, qsizetype(end - m_loaded)));
    m_applying = false;
    m_loaded = end;
    if (m_loaded < all.size()) {
        postTo(this, [this, generation] { loadNext(generation); });
        return;
    }
    m_loadText = SharedText();
    m_loading = false;
    m_editor->document()->setUndoRedoEnabled(true);
    m_editor->setReadOnly(!m_binding.editable);
}

void NotesWidget::edited()
{
    if (m_applying || !m_binding.editable)
        return;
    m_edited = true;
    ++m_edits;
    m_holds.reset();
    m_saveTask.cancel();
    m_saveTask = m_scheduler.after(savePause, [self = QPointer<NotesWidget>(this)] {
        if (self)
            self->save();
    });
}

void NotesWidget::save()
{
    m_saveTask.cancel();
    if (!m_edited || !m_binding.editable)
        return;
    m_edited = false;
    auto save = std::make_shared<SaveLine::Save>();
    // Shared with the editor's: the next key copies it, once.
    save->typed = m_text;
    // What was typed goes with the note it was typed into: one published
    // while the edit waited was not taken in.
    save->typedInto = m_taken;
    save->edits = m_edits;
    save->setText = m_binding.setText;
    save->onCommit = m_binding.onCommit;
    m_saves->saves.push_back(save);
    if (m_text.size() <= largeText) {
        // Less than a hand-over costs.
        save->convertHere();
    } else {
        const Runner run = m_runner ? m_runner : Runner([](std::function<void()> work) {
            QThreadPool::globalInstance()->start(std::move(work));
        });
        run([save, line = m_saves] {
            save->convertHere();
            postToMainThread([line] { line->handOnReady(); });
        });
    }
    m_saves->handOnReady();
}

bool NotesWidget::isSaving() const
{
    return !m_saves->saves.empty();
}

void NotesWidget::handingOn(std::uint64_t edits, const SharedText& text, bool last)
{
    // Set before the save: it republishes the note at once, and this text
    // is then what the editor holds, unless typed into since.
    if (edits == m_edits && last)
        m_holds = text;
}

void NotesWidget::savesHandedOn()
{
    // A note published while they were on their way is taken now.
    takePublished();
}

void NotesWidget::commit()
{
    if (!m_binding.editable)
        return;
    if (m_edited) {
        save();
        return;
    }
    if (m_saves->saves.empty()) {
        callHanded(m_binding.onCommit);
        return;
    }
    // After the saves on their way.
    auto save = std::make_shared<SaveLine::Save>();
    save->commitOnly = true;
    save->onCommit = m_binding.onCommit;
    save->stage = SaveLine::Save::converted;
    m_saves->saves.push_back(std::move(save));
}

void NotesWidget::hideEvent(QHideEvent* event)
{
    DeskWidget::hideEvent(event);
    commit();
}

void NotesWidget::resizeEvent(QResizeEvent* event)
{
    DeskWidget::resizeEvent(event);
    const int inset = int(padding);
    m_editor->setGeometry(rect().adjusted(inset, inset, -inset, -inset));
}

void NotesWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(rect(), cornerRadius), toQColor(Vude::Ink::x900));
}
