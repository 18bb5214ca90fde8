#include "Platform/Core/MainThread.h"
#include "Platform/Core/SerialQueue.h"

#include "TestSupport.h"

#include <QThread>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(SerialQueue, RunsWorkInOrderOffTheMainThreadAndPostsResultsBack)
{
    SerialQueue queue("app.ruvudav.notch.test");
    std::vector<int> order; // touched only by the queue's thread until idle
    std::atomic<bool> ranOnMain{false};
    for (int i = 0; i < 50; ++i)
        queue.async([&, i] {
            order.push_back(i);
            ranOnMain = ranOnMain || isMainThread();
        });
    queue.waitUntilIdle();
    ASSERT_EQ(order.size(), 50u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_FALSE(ranOnMain);

    QObject receiver;
    bool resultOnMain = false;
    queue.async([&] { postTo(&receiver, [&] { resultOnMain = isMainThread(); }); });
    EXPECT_TRUE(testsupport::waitUntil([&] { return resultOnMain; }));
}

TEST(SerialQueue, DestructionFinishesQueuedWork)
{
    std::atomic<int> done{0};
    {
        SerialQueue queue("app.ruvudav.notch.drain");
        for (int i = 0; i < 20; ++i)
            queue.async([&] {
                QThread::usleep(100);
                ++done;
            });
    }
    EXPECT_EQ(done, 20);
}

TEST(SerialQueue, ResultsForADestroyedReceiverAreDropped)
{
    SerialQueue queue("app.ruvudav.notch.drop");
    bool delivered = false;
    {
        QObject receiver;
        queue.async([&, target = &receiver] { postTo(target, [&] { delivered = true; }); });
        queue.waitUntilIdle();
    }
    testsupport::processEvents();
    EXPECT_FALSE(delivered);
}

/// The threads of this process named `name`.
int threadsNamed(const QByteArray& name)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    int count = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + "/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            ++count;
    }
    return count;
}

TEST(SerialQueue, StartsItsThreadWithTheFirstWork)
{
    SerialQueue queue("app.ruvudav.notch.lazyqueue");
    EXPECT_EQ(threadsNamed("lazyqueue"), 0);
    EXPECT_FALSE(queue.isCurrent());
    queue.waitUntilIdle(); // nothing to wait for, and no thread to wait on

    std::atomic<bool> current{false};
    queue.async([&] { current = queue.isCurrent(); });
    queue.waitUntilIdle();
    EXPECT_TRUE(current);
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_EQ(threadsNamed("lazyqueue"), 1);
}

TEST(SerialQueue, FirstWorkFromManyThreadsAtOnceStartsOneThread)
{
    SerialQueue queue("app.ruvudav.notch.racequeue");
    std::mutex mutex;
    std::set<std::thread::id> workers;
    std::atomic<int> done{0};
    std::vector<std::thread> submitters;
    for (int t = 0; t < 8; ++t)
        submitters.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                queue.async([&] {
                    const std::scoped_lock lock(mutex);
                    workers.insert(std::this_thread::get_id());
                    ++done;
                });
        });
    for (std::thread& submitter : submitters)
        submitter.join();
    queue.waitUntilIdle();
    EXPECT_EQ(done, 400);
    EXPECT_EQ(workers.size(), 1u);
    EXPECT_EQ(threadsNamed("racequeue"), 1);
}

} // namespace
