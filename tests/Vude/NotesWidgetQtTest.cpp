// The notes widget: an edit saved once typing pauses, a commit on hiding, the
// repository's note put into the editor without moving the cursor or saving
// it back, and the read-only editor while there is no repository.
#include "Vude/Desk/NotesWidget.h"

#include "Platform/Core/SerialQueue.h"
#include "Vude/Desk/DeskBinder.h"
#include "Vude/Desk/PiecedText.h"
#include "Vude/Desk/RavoView.h"
#include "VudeKit/WidgetLayout.h"
#include "VudeSync/ModelContainer.h"
#include "VudeSync/ModelContext.h"
#include "VudeUI/qt/QtTokens.h"

#include "DeskRig.h"
#include "WidgetPicture.h"

#include <QPlainTextEdit>
#include <QApplication>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

/// Runs each piece of work handed to it on a thread of its own, held at a
/// gate until the test opens it.
class GatedRunner {
public:
    ~GatedRunner()
    {
        for (std::size_t i = 0; i < m_jobs.size(); ++i)
            finish(i);
    }

    NotesWidget::Runner runner()
    {
        return [this](std::function<void()> work) {
            auto job = std::make_unique<Job>();
            job->thread = std::thread([gate = job->gate.get_future(), work = std::move(work)] {
                gate.wait();
                work();
            });
            m_jobs.push_back(std::move(job));
        };
    }

    std::size_t started() const { return m_jobs.size(); }

    /// Opens job `index`'s gate and waits for its work to end.
    void finish(std::size_t index)
    {
        Job& job = *m_jobs.at(index);
        if (!job.opened) {
            job.opened = true;
            job.gate.set_value();
        }
        if (job.thread.joinable())
            job.thread.join();
    }

private:
    struct Job {
        std::promise<void> gate;
        bool opened = false;
        std::thread thread;
    };
    std::vector<std::unique_ptr<Job>> m_jobs;
};

/// `lines` numbered lines, a long note.
std::string numberedLines(int lines, const std::string& word)
{
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += word + " line " + std::to_string(i) + " of a long note\n";
    return text;
}

using desktest::DeskRig;

class NotesWidgetQtTest : public ::testing::Test {
protected:
    void SetUp() override { pinFontFamilies("DejaVu Sans", "DejaVu Sans Mono"); }
    void TearDown() override
    {
        widget.reset();
        unpinFontFamilies();
    }

    /// The widget over a note held here, noting every save.
    NotesWidget& make(std::string text = {}, NotesWidget::Runner runner = {})
    {
        note = std::move(text);
        widget = std::make_unique<NotesWidget>(rig.environment);
        widget->setRunner(std::move(runner));
        widget->resize(220, 140);
        republish();
        return *widget;
    }
    /// Hands the widget the note as it is now, as the Desk does on a change.
    void republish()
    {
        NotesBinding binding;
        binding.editable = true;
        binding.text = [this] { return note; };
        binding.setText = [this](const SharedText& text, const SharedText& into) {
            note = text.str();
            saves.push_back("set " + text.str());
            typedInto.push_back(into.str());
        };
        binding.onCommit = [this] { saves.push_back("commit " + note); };
        widget->bind(binding);
    }

    /// Turns the event loop until the widget's long note is all in.
    void finishLoading()
    {
        for (int turn = 0; widget->isLoading() && turn < 100000; ++turn)
            QCoreApplication::processEvents();
    }

    /// The opened Desk with the notes widget alone in its row.
    std::unique_ptr<RavoView> openDeskOfNotes()
    {
        rig.model->setLayout(
            WidgetLayoutEngine{54, 22, 18, 1100}.layout({WidgetID::notes}, {WidgetID::notes}, {}, 1360));
        rig.model->send(NotchEvent::click());
        auto desk = std::make_unique<RavoView>(RiziDar::ravo, *rig.model, RavoView::defaultInset, rig.environment);
        desk->resize(800, 220);
        desk->show();
        return desk;
    }

    DeskRig rig;
    std::string note;
    std::vector<std::string> saves;
    /// What each save said its text was typed into.
    std::vector<std::string> typedInto;
    std::unique_ptr<NotesWidget> widget;
};

TEST_F(NotesWidgetQtTest, AnEditIsSavedOnceTypingPausesAndHidingCommitsOnceMore)
{
    NotesWidget& notes = make();
    notes.show();
    EXPECT_EQ(notes.editor()->placeholderText(), "Notes…");
    EXPECT_FALSE(notes.editor()->isReadOnly());

    // Keys cost the editor only: the save waits for a pause.
    QTest::keyClicks(notes.editor(), "ab");
    rig.scheduler.advance(NotesWidget::savePause - std::chrono::milliseconds(1));
    QTest::keyClick(notes.editor(), Qt::Key_Return);
    rig.scheduler.advance(NotesWidget::savePause - std::chrono::milliseconds(1));
    EXPECT_TRUE(saves.empty()) << "still typing";
    rig.scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(saves, (std::vector<std::string>{"set ab\n", "commit ab\n"}));
    QTest::keyClick(notes.editor(), Qt::Key_Backspace);
    rig.scheduler.advance(NotesWidget::savePause);
    EXPECT_EQ(note, "ab");

    saves.clear();
    notes.hide();
    EXPECT_EQ(saves, std::vector<std::string>{"commit ab"});

    // Hidden right after typing: saved at once, then nothing more.
    notes.show();
    QTest::keyClicks(notes.editor(), "c");
    saves.clear();
    notes.hide();
    EXPECT_EQ(saves, (std::vector<std::string>{"set abc", "commit abc"}));
    rig.scheduler.advance(NotesWidget::savePause);
    EXPECT_EQ(saves.size(), 2u);

    // Deleted while still shown (the Desk went at once): committed all the same.
    notes.show();
    saves.clear();
    widget.reset();
    EXPECT_EQ(saves, std::vector<std::string>{"commit abc"});
}

TEST_F(NotesWidgetQtTest, TheRepublishedNoteKeepsTheCursorAndTheUndoHistoryAndSavesNothing)
{
    NotesWidget& notes = make();
    notes.show();
    QTest::keyClicks(notes.editor(), "hello world");
    // A note published while an edit waits is taken only once it is saved.
    note = "from before the typing";
    republish();
    EXPECT_EQ(notes.text(), "hello world");
    rig.scheduler.advance(NotesWidget::savePause);
    EXPECT_EQ(note, "hello world");
    EXPECT_EQ(typedInto, std::vector<std::string>{""}) << "typed into the note shown before, not the one that waited";
    QTextCursor cursor = notes.editor()->textCursor();
    cursor.setPosition(5);
    notes.editor()->setTextCursor(cursor);

    // The repository publishes what was just saved: nothing moves.
    saves.clear();
    republish();
    EXPECT_EQ(notes.editor()->textCursor().position(), 5);
    EXPECT_TRUE(saves.empty());

    // Another computer's change arrives: shown, the cursor stays by its
    // text, nothing is saved back, and typing can still be undone.
    note = "hello world, from afar";
    republish();
    EXPECT_EQ(notes.text(), "hello world, from afar");
    EXPECT_EQ(notes.editor()->textCursor().position(), 5);
    note = "oh, hello world, from afar";
    republish();
    EXPECT_EQ(notes.editor()->textCursor().position(), 9) << "moved along with the text before it";
    EXPECT_TRUE(saves.empty());
    EXPECT_TRUE(notes.editor()->document()->isUndoAvailable());

    // Lines, a no-break space and characters beyond the first plane survive
    // the round trip unchanged.
    note = "first\nsecond\u00a0half 🎉\n";
    republish();
    EXPECT_EQ(notes.text().toStdString(), note);
    EXPECT_TRUE(saves.empty());
    QTest::keyClick(notes.editor(), Qt::Key_End);
    QTest::keyClicks(notes.editor(), "!");
    rig.scheduler.advance(NotesWidget::savePause);
    ASSERT_FALSE(saves.empty());
    EXPECT_EQ(saves.front().substr(0, 4), "set ");
    EXPECT_NE(note.find("\u00a0half 🎉"), std::string::npos) << "saved as it was shown";
    EXPECT_EQ(typedInto.back(), "first\nsecond\u00a0half 🎉\n");
}

TEST_F(NotesWidgetQtTest, WithoutARepositoryTheEditorIsEmptyAndReadOnly)
{
    widget = std::make_unique<NotesWidget>(rig.environment);
    widget->resize(220, 140);
    widget->bind(DeskBinder(*rig.model, rig.environment).notes());
    widget->show();
    EXPECT_TRUE(widget->editor()->isReadOnly());
    QTest::keyClicks(widget->editor(), "lost");
    EXPECT_EQ(widget->text(), "");
    // The placeholder shows where the first character would go.
    const QImage drawn = testsupport::picture(*widget, 1, Qt::black);
    int lit = 0;
    for (int y = 6; y < 30; ++y)
        for (int x = 6; x < 60; ++x)
            lit += qGray(drawn.pixel(x, y)) > 60;
    EXPECT_GT(lit, 10);
    EXPECT_TRUE(testsupport::saveScreenshot(*widget, "notes-empty"));
}

TEST_F(NotesWidgetQtTest, TypingOnTheDeskSavesTheNoteAndTheRepositorysNoteComesBack)
{
    DidoDivuzerore& repository = rig.useRepository();
    auto desk = openDeskOfNotes();
    auto* notes = dynamic_cast<NotesWidget*>(desk->widget(WidgetID::notes));
    ASSERT_NE(notes, nullptr);
    EXPECT_FALSE(notes->editor()->isReadOnly());

    QTest::keyClicks(notes->editor(), "Call Ana");
    rig.scheduler.advance(NotesWidget::savePause);
    EXPECT_EQ(repository.noteText(), "Call Ana");
    repository.reloadFromStore();
    EXPECT_EQ(repository.noteText(), "Call Ana") << "in the store, not only in memory";

    repository.saveNote("Call Ana at 5");
    EXPECT_EQ(notes->text(), "Call Ana at 5");
    EXPECT_TRUE(testsupport::saveScreenshot(*notes, "notes-typed"));

    // Closing the Desk right after typing loses nothing.
    QTest::keyClicks(notes->editor(), "!");
    desk.reset();
    repository.reloadFromStore();
    EXPECT_EQ(repository.noteText(), "Call Ana at 5!");
}

TEST_F(NotesWidgetQtTest, WithTheNoteWrittenOnAWorkerTypingGoesOnAndClosingTheDeskLosesNothing)
{
    DidoDivuzerore& repository = rig.useRepository();
    struct Gate {
        std::promise<void> promise;
        bool opened = false;
        void open()
        {
            if (!std::exchange(opened, true))
                promise.set_value();
        }
        ~Gate() { open(); }
    } gate;
    auto queue = std::make_shared<SerialQueue>("test.note");
    repository.writeNoteOn(queue, rig.container->makeContext());
    auto desk = openDeskOfNotes();
    auto* notes = dynamic_cast<NotesWidget*>(desk->widget(WidgetID::notes));
    ASSERT_NE(notes, nullptr);
    // The worker's thread waits at a gate: every write queues behind it.
    queue->async([held = gate.promise.get_future().share()] { held.wait(); });

    // Saved while the write is held: the main thread goes on, typing too.
    QTest::keyClicks(notes->editor(), "Call Ana");
    rig.scheduler.advance(NotesWidget::savePause);
    EXPECT_TRUE(repository.isWritingNote());
    EXPECT_EQ(repository.noteText(), "Call Ana");
    QTest::keyClicks(notes->editor(), " at 5");
    rig.scheduler.advance(NotesWidget::savePause);
    QTest::keyClicks(notes->editor(), "!");
    EXPECT_EQ(notes->text(), "Call Ana at 5!");

    // The Desk closes right after the last key, every write still held.
    desk.reset();
    gate.open();
    repository.finishNoteWrites();
    auto stored = rig.container->makeContext()->fetchAll<SyncedNoteRevision>();
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->size(), 1u);
    EXPECT_EQ(stored->front()->text, "Call Ana at 5!") << "the last text typed written last";
    repository.reloadFromStore();
    EXPECT_EQ(repository.noteText(), "Call Ana at 5!");
}

TEST_F(NotesWidgetQtTest, ALongNoteGoesInBySlicesWhileTheEditorShowsWhatIsIn)
{
    GatedRunner worker;
    const std::string longNote = numberedLines(4000, "Plum");
    ASSERT_GT(qsizetype(longNote.size()), NotesWidget::largeText);
    NotesWidget& notes = make(longNote, worker.runner());
    notes.show();

    // The beginning shows at once, with nothing to type into yet.
    EXPECT_TRUE(notes.isLoading());
    EXPECT_TRUE(notes.editor()->isReadOnly());
    const std::string shown = notes.text().toStdString();
    EXPECT_FALSE(shown.empty());
    EXPECT_LT(shown.size(), longNote.size());
    EXPECT_EQ(longNote.substr(0, shown.size()), shown);
    QTest::keyClicks(notes.editor(), "zz");
    EXPECT_EQ(notes.text().toStdString(), shown);

    // Each turn of the event loop puts one more slice in.
    QCoreApplication::processEvents();
    const std::string grown = notes.text().toStdString();
    EXPECT_GT(grown.size(), shown.size());
    EXPECT_TRUE(longNote.substr(0, grown.size()) == grown);
    EXPECT_TRUE(notes.isLoading()) << "not all of it in one turn";

    finishLoading();
    EXPECT_FALSE(notes.isLoading());
    EXPECT_FALSE(notes.editor()->isReadOnly());
    EXPECT_TRUE(notes.text().toStdString() == longNote);
    EXPECT_FALSE(notes.editor()->document()->isUndoAvailable()) << "loading is nothing to undo";
    EXPECT_TRUE(saves.empty()) << "loading saves nothing";

    // It edits and saves like any other, the long text made UTF-8 off the
    // main thread and handed on when ready.
    notes.editor()->moveCursor(QTextCursor::Start);
    QTest::keyClicks(notes.editor(), "Ripe ");
    rig.scheduler.advance(NotesWidget::savePause);
    ASSERT_EQ(worker.started(), 1u);
    EXPECT_TRUE(notes.isSaving());
    EXPECT_TRUE(saves.empty());
    worker.finish(0);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(notes.isSaving());
    EXPECT_TRUE(note == "Ripe " + longNote);
    EXPECT_TRUE(notes.editor()->document()->isUndoAvailable());
}

TEST_F(NotesWidgetQtTest, WhatIsSavedIsTheEditorsWholeTextAfterEveryKindOfEdit)
{
    GatedRunner worker;
    const std::string longNote = numberedLines(3000, "Plum");
    NotesWidget& notes = make(longNote, worker.runner());
    notes.show();
    finishLoading();
    ASSERT_FALSE(notes.isLoading());
    QPlainTextEdit& editor = *notes.editor();
    editor.setFocus();
    const auto select = [&](int from, int to) {
        QTextCursor cursor = editor.textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
    };
    const int piece = int(PiecedText::pieceSize);
    struct Step {
        const char* name;
        std::function<void()> edit;
    };
    const std::vector<Step> steps{
        {"typed at the start", [&] { editor.moveCursor(QTextCursor::Start); QTest::keyClicks(&editor, "Ripe "); }},
        {"typed where one piece of the kept text ends",
         [&] { select(piece, piece); QTest::keyClicks(&editor, "x"); }},
        {"a new paragraph and a line break", [&] {
             QTest::keyClick(&editor, Qt::Key_Return);
             QTest::keyClick(&editor, Qt::Key_Return, Qt::ShiftModifier);
         }},
        {"a no-break space and a character beyond the first plane",
         [&] { select(2 * piece - 1, 2 * piece - 1); editor.insertPlainText(QString::fromUtf8(" 🎉")); }},
        {"lines pasted at the end", [&] { editor.moveCursor(QTextCursor::End); editor.insertPlainText("one\ntwo\r\nthree"); }},
        {"a stretch over many pieces typed over", [&] { select(100, 5 * piece + 7); QTest::keyClicks(&editor, "Z"); }},
        {"undone", [&] { editor.undo(); }},
        {"redone", [&] { editor.redo(); }},
        {"nothing deleted before the start or after the end", [&] {
             editor.moveCursor(QTextCursor::Start);
             QTest::keyClick(&editor, Qt::Key_Backspace);
             editor.moveCursor(QTextCursor::End);
             QTest::keyClick(&editor, Qt::Key_Delete);
         }},
        {"the last character deleted", [&] { editor.moveCursor(QTextCursor::End); QTest::keyClick(&editor, Qt::Key_Backspace); }},
        {"everything deleted", [&] { editor.selectAll(); QTest::keyClick(&editor, Qt::Key_Delete); }},
        {"typed into the empty note", [&] { QTest::keyClicks(&editor, "again"); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.edit();
        QString whole = editor.document()->toRawText();
        whole.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        whole.replace(QChar::LineSeparator, QLatin1Char('\n'));
        EXPECT_TRUE(notes.text() == whole);
        rig.scheduler.advance(NotesWidget::savePause);
        for (std::size_t i = 0; i < worker.started(); ++i)
            worker.finish(i);
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(note == whole.toStdString()) << "saved as the editor holds it";
    }
    EXPECT_EQ(note, "again");
}

TEST_F(NotesWidgetQtTest, LongSavesArriveInTheOrderMadeAndNoneIsLostWhenTheWidgetGoes)
{
    GatedRunner worker;
    const std::string longNote = numberedLines(4000, "Plum");
    NotesWidget& notes = make(longNote, worker.runner());
    notes.show();
    finishLoading();
    notes.editor()->setFocus();
    notes.editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(notes.editor(), "A");
    rig.scheduler.advance(NotesWidget::savePause);
    QTest::keyClicks(notes.editor(), "B");
    rig.scheduler.advance(NotesWidget::savePause);
    ASSERT_EQ(worker.started(), 2u);

    // Another computer's note arrives meanwhile: the editor keeps what was
    // typed, which is not handed on yet.
    note = "from afar";
    republish();
    EXPECT_TRUE(notes.text().toStdString() == longNote + "AB");

    // The later save is ready first: it waits for the earlier one.
    worker.finish(1);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(saves.empty());
    worker.finish(0);
    QCoreApplication::sendPostedEvents();
    const std::vector<std::string> inOrder{"set " + longNote + "A", "commit " + longNote + "A",
                                           "set " + longNote + "AB", "commit " + longNote + "AB"};
    EXPECT_TRUE(saves == inOrder);
    EXPECT_FALSE(notes.isSaving());
    EXPECT_TRUE(notes.text().toStdString() == longNote + "AB");

    // Gone with a save still held on its thread: it is handed on at once.
    QTest::keyClicks(notes.editor(), "C");
    rig.scheduler.advance(NotesWidget::savePause);
    ASSERT_EQ(worker.started(), 3u);
    saves.clear();
    widget.reset();
    ASSERT_GE(saves.size(), 2u);
    EXPECT_TRUE(saves[0] == "set " + longNote + "ABC");
    EXPECT_TRUE(saves[1] == "commit " + longNote + "ABC");
}

TEST_F(NotesWidgetQtTest, ANoteHandedOverWhileALongOneLoadsWins)
{
    struct Case {
        const char* name;
        std::string newer;
    };
    const std::vector<Case> cases{
        {"a longer one", numberedLines(5000, "Fig")},
        {"a short one", "Just this\n"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        saves.clear();
        NotesWidget& notes = make(numberedLines(4000, "Plum"));
        notes.show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(notes.isLoading());
        note = each.newer;
        republish();

        // What is left of the first load goes no further.
        finishLoading();
        EXPECT_FALSE(notes.isLoading());
        EXPECT_FALSE(notes.editor()->isReadOnly());
        EXPECT_EQ(notes.text().toStdString(), each.newer);
        EXPECT_TRUE(saves.empty());
        widget.reset();
    }
}

} // namespace
