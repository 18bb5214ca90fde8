#pragma once
// For benchmarks that measure a program from outside, as `top` or a user
// sees it: which cores it runs on, the machine's load at the time, what the
// kernel counts for a process and its children (CPU time, wakeups, memory),
// and the pixels an X server shows.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace benchsupport {

/// The cores the measured programs share: VUDE_BENCH_CORES ("6,7" or "6-7"),
/// else the last two this process may run on.
inline std::vector<int> benchCores()
{
    std::vector<int> cores;
    const QByteArray asked = qgetenv("VUDE_BENCH_CORES");
    for (const QByteArray& part : asked.split(',')) {
        const QList<QByteArray> range = part.split('-');
        bool first = false, last = false;
        const int from = range.value(0).trimmed().toInt(&first);
        const int to = range.size() > 1 ? range[1].trimmed().toInt(&last) : from;
        if (first && (range.size() == 1 || last))
            for (int core = from; core <= to && core < CPU_SETSIZE; ++core)
                cores.push_back(core);
    }
    if (!cores.empty())
        return cores;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        for (int core = 0; core < CPU_SETSIZE; ++core)
            if (CPU_ISSET(core, &set))
                cores.push_back(core);
    if (cores.size() > 2)
        cores.erase(cores.begin(), cores.end() - 2);
    return cores;
}

inline QString describeCores(const std::vector<int>& cores)
{
    QStringList names;
    for (const int core : cores)
        names << QString::number(core);
    return names.join(',');
}

/// Pins `pid` (0: this process) to `cores`; threads it starts later follow.
inline bool pinTo(pid_t pid, const std::vector<int>& cores)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int core : cores)
        CPU_SET(core, &set);
    return ::sched_setaffinity(pid, sizeof set, &set) == 0;
}

/// Frees `pid` to run on every core of the machine.
inline void unpin(pid_t pid)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (long core = 0; core < ::sysconf(_SC_NPROCESSORS_CONF) && core < CPU_SETSIZE; ++core)
        CPU_SET(core, &set);
    ::sched_setaffinity(pid, sizeof set, &set);
}

/// Starts `process` pinned to `cores` from its first instruction on.
inline void startPinned(QProcess& process, const QString& program, const QStringList& arguments,
                        const std::vector<int>& cores)
{
    process.setChildProcessModifier([cores] { pinTo(0, cores); });
    process.start(program, arguments);
}

/// The one-minute load average.
inline double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : 0;
}

/// `pid` and every process below it, children's children too.
inline std::vector<qint64> processTree(qint64 pid)
{
    std::vector<qint64> all{pid};
    for (std::size_t i = 0; i < all.size(); ++i) {
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(all[i]));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children(tasks.filePath(task + "/children"));
            if (!children.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& child : children.readAll().simplified().split(' '))
                if (!child.isEmpty())
                    all.push_back(child.toLongLong());
        }
    }
    return all;
}

struct Usage {
    double cpuSeconds = 0;
    /// Context switches of every living thread, voluntary or not: its wakeups.
    double switches = 0;
};

/// One process's CPU time and wakeups, summed over its living threads. The
/// time is the scheduler's, in nanoseconds (schedstat): the clock ticks of
/// /proc/<pid>/stat are too coarse for a process that rests.
inline Usage usageOf(qint64 pid)
{
    Usage usage;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks.filePath(task + "/schedstat"));
        if (schedstat.open(QIODevice::ReadOnly))
            usage.cpuSeconds += schedstat.readAll().split(' ').value(0).toDouble() / 1e9;
        QFile status(tasks.filePath(task + "/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                usage.switches += line.mid(line.indexOf(':') + 1).trimmed().toDouble();
    }
    return usage;
}

/// The usage of every process in `pids`, added up.
inline Usage usageOf(const std::vector<qint64>& pids)
{
    Usage total;
    for (const qint64 pid : pids) {
        const Usage one = usageOf(pid);
        total.cpuSeconds += one.cpuSeconds;
        total.switches += one.switches;
    }
    return total;
}

struct Memory {
    double pssMb = 0;
    /// Pages no other process maps (clean or dirty).
    double privateMb = 0;
    double rssMb = 0;
};

inline Memory memoryOf(qint64 pid)
{
    Memory memory;
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return memory;
    const auto kib = [](const QByteArray& line) {
        return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    };
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            memory.pssMb = kib(line);
        else if (line.startsWith("Rss:"))
            memory.rssMb = kib(line);
        else if (line.startsWith("Private_Clean:") || line.startsWith("Private_Dirty:"))
            memory.privateMb += kib(line);
    }
    return memory;
}

inline Memory memoryOf(const std::vector<qint64>& pids)
{
    Memory total;
    for (const qint64 pid : pids) {
        const Memory one = memoryOf(pid);
        total.pssMb += one.pssMb;
        total.privateMb += one.privateMb;
        total.rssMb += one.rssMb;
    }
    return total;
}

inline double median(std::vector<double> values)
{
    std::ranges::sort(values);
    return values.empty() ? 0 : values[values.size() / 2];
}

inline double percentile(std::vector<double> values, double share)
{
    std::ranges::sort(values);
    return values.empty() ? 0 : values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

/// Reads a rectangle of an X server's screen.
class ScreenArea {
public:
    ScreenArea(const QString& display, int x, int y, int width, int height)
        : m_connection(xcb_connect(display.toLocal8Bit().constData(), nullptr)), m_x(x), m_y(y), m_width(width),
          m_height(height)
    {
        if (!xcb_connection_has_error(m_connection))
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~ScreenArea() { xcb_disconnect(m_connection); }
    ScreenArea(const ScreenArea&) = delete;
    ScreenArea& operator=(const ScreenArea&) = delete;

    bool isValid() const { return !xcb_connection_has_error(m_connection); }
    int width() const { return m_width; }

    /// The area's pixels (32 bits each) as the server has them now; empty on an error.
    std::vector<std::uint8_t> read()
    {
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(m_connection,
                                xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, std::int16_t(m_x),
                                              std::int16_t(m_y), std::uint16_t(m_width), std::uint16_t(m_height), ~0u),
                                nullptr),
            &std::free);
        const int expected = m_width * m_height * 4;
        if (!reply || xcb_get_image_data_length(reply.get()) != expected)
            return {};
        const std::uint8_t* data = xcb_get_image_data(reply.get());
        return {data, data + expected};
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_NONE;
    int m_x, m_y, m_width, m_height;
};

} // namespace benchsupport
