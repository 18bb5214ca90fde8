#include "Vude/Desk/NotesWidget.h"

#include "Platform/Core/MainThread.h"
#include "Vude/Toolkit/HandedClosure.h"
#include "VudeUI/qt/ContinuousCorners.h"
#include "VudeUI/qt/QtTokens.h"

#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QPointer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QThread>
#include <QThreadPool>
#include <QWheelEvent>

#include <algorithm>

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

NotesWidget::NotesWidget(const DeskEnvironment& environment, QWidget* parent)
    : DeskWidget(WidgetID::notes, parent), m_scheduler(environment.view.scheduler)
{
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
    connect(m_editor, &QPlainTextEdit::textChanged, this, &NotesWidget::edited);
}

NotesWidget::~NotesWidget()
{
    m_saveTask.cancel();
    // Deleted while shown (the Desk went away at once): commit as hiding would.
    if (isVisible() || m_edited)
        commit();
}

void NotesWidget::bind(const WidgetBinding& binding)
{
    m_binding = std::get<NotesBinding>(binding);
    // A long note being loaded stays read-only until it is in.
    m_editor->setReadOnly(!m_binding.editable || m_loading);
    // The editor holds newer text than any note published before it is
    // saved; saving republishes, and that note is taken then.
    if (m_edited && m_binding.editable)
        return;
    std::string incoming = callHanded(m_binding.text);
    m_taken = incoming;
    // Mostly the very text just saved: a compare, not a conversion and a
    // walk over the whole document.
    if (m_holds && *m_holds == incoming)
        return;
    apply(QString::fromStdString(incoming));
    m_holds = std::move(incoming);
}

QString NotesWidget::text() const
{
    // Raw, so a no-break space stays one; paragraphs and line breaks are
    // plain line feeds.
    QString text = m_editor->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void NotesWidget::apply(const QString& incoming)
{
    if (m_loading) {
        // The newer note overtakes the load in flight.
        if (incoming.size() > largeText) {
            load(incoming);
            return;
        }
        ++m_loadGeneration;
        m_loading = false;
        m_editor->setReadOnly(!m_binding.editable);
    }
    const QString current = text();
    if (incoming == current)
        return;
    // Only the stretch that differs is replaced: the editor's own cursor
    // moves with the text around it, and the change can be undone.
    const qsizetype shorter = std::min(current.size(), incoming.size());
    qsizetype prefix = 0;
    while (prefix < shorter && current[prefix] == incoming[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix
           && current[current.size() - 1 - suffix] == incoming[incoming.size() - 1 - suffix])
        ++suffix;
    // Never split a surrogate pair.
    if (prefix > 0 && current[prefix - 1].isHighSurrogate())
        --prefix;
    if (suffix > 0 && current[current.size() - suffix].isLowSurrogate())
        --suffix;

    // Typing a long stretch in costs the main thread about a second per
    // 10 MB.
    if (incoming.size() - suffix - prefix > largeText) {
        load(incoming);
        return;
    }

    m_applying = true;
    QTextCursor cursor(m_editor->document());
    cursor.setPosition(int(prefix));
    cursor.setPosition(int(current.size() - suffix), QTextCursor::KeepAnchor);
    cursor.insertText(incoming.mid(prefix, incoming.size() - suffix - prefix));
    m_applying = false;
}

namespace {

/// Makes `text` a document the notes editor can show, on the calling thread,
/// and hands it to `target`'s thread.
std::unique_ptr<QTextDocument> makeNoteDocument(const QString& text, const QFont& font, QThread* target)
{
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
    document->setDefaultFont(font);
    document->setUndoRedoEnabled(false);
    document->setPlainText(text);
    document->setUndoRedoEnabled(true);
    // Each line's layout object made here too: the editor then only clears them.
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next())
        block.layout();
    document->moveToThread(target);
    return document;
}

} // namespace

void NotesWidget::load(const QString& text)
{
    const std::uint64_t generation = ++m_loadGeneration;
    m_loading = true;
    m_editor->setReadOnly(true);
    // The beginning at once (more than the Desk shows), cut at a line's end
    // where there is one, and never inside a surrogate pair.
    qsizetype cut = std::min<qsizetype>(text.size(), 4096);
    if (const qsizetype lineEnd = text.lastIndexOf(QLatin1Char('\n'), cut); lineEnd > 0 && cut < text.size())
        cut = lineEnd;
    if (cut > 0 && cut < text.size() && text[cut - 1].isHighSurrogate())
        --cut;
    m_applying = true;
    m_editor->setPlainText(text.left(cut));
    m_applying = false;

    const Runner run = m_runner ? m_runner : Runner([](std::function<void()> work) {
        QThreadPool::globalInstance()->start(std::move(work));
    });
    run([text, font = m_editor->font(), target = thread(), generation, self = QPointer<NotesWidget>(this)] {
        auto made = std::make_shared<std::unique_ptr<QTextDocument>>(makeNoteDocument(text, font, target));
        // A widget gone or a newer load: the document goes with this closure,
        // on the main thread.
        postToMainThread([made, generation, self] {
            if (self && self->m_loadGeneration == generation)
                self->takeLoaded(std::move(*made));
        });
    });
}

void NotesWidget::takeLoaded(std::unique_ptr<QTextDocument> document)
{
    // One an earlier load made goes; the editor deletes its own first one.
    QTextDocument* previous = m_editor->document();
    if (previous && previous->parent() != m_editor)
        previous = nullptr;
    document->setParent(m_editor);
    m_applying = true;
    m_editor->setDocument(document.release());
    if (m_editor->document()->defaultFont() != m_editor->font())
        m_editor->document()->setDefaultFont(m_editor->font());
    m_applying = false;
    if (previous)
        previous->deleteLater();
    m_loading = false;
    m_editor->setReadOnly(!m_binding.editable);
}

void NotesWidget::edited()
{
    if (m_applying || !m_binding.editable)
        return;
    m_edited = true;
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
    // What was typed goes with the note it was typed into: one published
    // while the edit waited was not taken in. Copied first: the save
    // republishes the note at once, which sets it again.
    std::string typedInto = m_taken;
    // Set before the save for the same reason.
    m_holds = text().toStdString();
    callHanded(m_binding.setText, *m_holds, std::move(typedInto));
    callHanded(m_binding.onCommit);
}

void NotesWidget::commit()
{
    if (!m_binding.editable)
        return;
    if (m_edited) {
        save();
        return;
    }
    callHanded(m_binding.onCommit);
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
