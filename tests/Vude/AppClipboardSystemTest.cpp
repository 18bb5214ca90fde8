// The real `vude` at rest: its tick has stopped (nothing it polls moved), and
// a copy by another program (xclip) still reaches the clipboard history,
// since the X server tells of every new owner of the clipboard. The history
// is kept on disk here, so the test reads it from outside.
#include "RunningApp.h"

#include "Xclip.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>

namespace {

class AppClipboard : public apptest::RunningAppTest {
protected:
    /// The main thread's wakeups so far (context switches).
    qint64 mainThreadSwitches() const
    {
        const qint64 pid = app.processId();
        QFile status(QStringLiteral("/proc/%1/task/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        qint64 switches = 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        return switches;
    }

    /// Waits until the main thread has slept through `quietMs` at a stretch:
    /// the 0.25 s tick no longer runs.
    bool waitForRest(int quietMs = 1500)
    {
        QDeadlineTimer deadline(apptest::kDeadlineMs);
        while (!deadline.hasExpired()) {
            const qint64 before = mainThreadSwitches();
            QThread::msleep(quietMs);
            if (before >= 0 && mainThreadSwitches() == before)
                return true;
        }
        return false;
    }

    /// The texts of the history file's entries; empty while there is none.
    QStringList historyTexts() const
    {
        QDirIterator found(home.path(), {"clipboard.json"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        if (!found.hasNext())
            return {};
        QFile file(found.next());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList texts;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        const QJsonArray entries =
            document.isArray() ? document.array() : document.object().value("entries").toArray();
        for (const QJsonValue& entry : entries)
            texts << entry.toObject().value("text").toString();
        return texts;
    }
};

TEST_F(AppClipboard, ACopyWhileTheAppRestsIsRecorded)
{
    writeSettings({{"clipboardPersists", true}});
    launch();
    testsupport::Xclip xclip{xserver};

    for (const std::string text : {"copied while the app rests", "and a second copy later"}) {
        ASSERT_TRUE(waitForRest()) << "the app never came to rest";
        ASSERT_TRUE(xclip.copy("UTF8_STRING", text));
        EXPECT_TRUE(testsupport::waitUntil([&] { return historyTexts().contains(QString::fromStdString(text)); },
                                           std::chrono::milliseconds(apptest::kDeadlineMs)))
            << text << " not in the history: " << historyTexts().join(" | ").toStdString();
    }
}

} // namespace
