// Holds a program at its first open() of one file until the test lets it go,
// so a test can show what the rest of the program does meanwhile, without a
// clock. Preloaded (LD_PRELOAD) into the program under test, and told by its
// environment:
//   OPEN_GATE_NAME  the file's name (its last component)
//   OPEN_GATE_FIFO  a FIFO: the opening thread waits there until the test
//                   opens it for writing (so the test knows the thread is
//                   held), then until the test writes to it or closes it.
// Every other open() goes straight through.
// Fortified headers wrap open() inline; this file defines it.
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);

OpenFunction next(const char* name)
{
    return reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, name));
}

std::atomic<bool> passed{false};

void waitAtTheGate(const char* path)
{
    const char* name = std::getenv("OPEN_GATE_NAME");
    const char* fifo = std::getenv("OPEN_GATE_FIFO");
    if (!name || !fifo || !path)
        return;
    const char* slash = std::strrchr(path, '/');
    if (std::strcmp(slash ? slash + 1 : path, name) != 0 || passed.exchange(true))
        return;
    const int saved = errno;
    static const OpenFunction open = next("open");
    // Opening the FIFO for reading waits for the test's writer.
    const int gate = open(fifo, O_RDONLY | O_CLOEXEC);
    if (gate >= 0) {
        char byte = 0;
        while (::read(gate, &byte, 1) < 0 && errno == EINTR) {
        }
        ::close(gate);
    }
    errno = saved;
}

mode_t modeOf(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    waitAtTheGate(path);
    static const OpenFunction real = next("open");
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    waitAtTheGate(path);
    static const OpenFunction real = next("open64");
    return real(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    waitAtTheGate(path);
    static const auto real = reinterpret_cast<OpenAtFunction>(dlsym(RTLD_NEXT, "openat"));
    return real(folder, path, flags, mode);
}

// What fortified callers call when the flags are not known at compile time.
int __open_2(const char* path, int flags)
{
    waitAtTheGate(path);
    static const auto real = reinterpret_cast<int (*)(const char*, int)>(dlsym(RTLD_NEXT, "__open_2"));
    return real(path, flags);
}

int __open64_2(const char* path, int flags)
{
    waitAtTheGate(path);
    static const auto real = reinterpret_cast<int (*)(const char*, int)>(dlsym(RTLD_NEXT, "__open64_2"));
    return real(path, flags);
}

} // extern "C"
