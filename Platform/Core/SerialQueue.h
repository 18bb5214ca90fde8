#pragma once
// A worker thread that runs submitted work one item at a time, in order, for
// system calls that must not block the main thread. Results go back to the
// main thread with postTo()/postToMainThread().
//
// The thread starts with the first work submitted: most queues of a resting
// app are never given any, and each thread keeps a stack and a malloc arena.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class SerialQueue {
public:
    /// `label` names the queue ("app.ruvudav.notch.audio"); its last component
    /// names the thread in debuggers and `top`.
    explicit SerialQueue(std::string label);
    /// Runs the work already submitted, then joins the thread (if it started).
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return m_label; }

    /// Queues `work`; any thread.
    void async(std::function<void()> work);

    /// Blocks until everything submitted before the call has run. Must not be
    /// called from the queue's own thread.
    void waitUntilIdle();

    /// True on the queue's own thread; false anywhere before it started.
    bool isCurrent() const;

private:
    void run();
    void startThread();

    std::string m_label;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_work;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread; // guarded by m_mutex until it runs
    std::atomic<std::thread::id> m_threadId;
};
