#include "VudeSync/SqliteLibrary.h"

#include <dlfcn.h>

namespace {

std::string loaderError()
{
    // dlerror() is per thread in glibc, so no lock is needed for the text.
    const char* why = dlerror();
    return why ? why : "unknown error";
}

} // namespace

Expected<SqliteLibrary, std::string> SqliteLibrary::load(const char* file)
{
    // RTLD_LOCAL: SQLite's symbols stay out of the app's own lookups.
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return unexpected("cannot load the SQLite library " + std::string(file) + ": " + loaderError());
    SqliteLibrary library;
    std::string missing;
#define VUDE_SQLITE_LOOKUP(name)                                                                                       \
    if (missing.empty()) {                                                                                             \
        dlerror();                                                                                                     \
        library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, "sqlite3_" #name));                      \
        if (!library.name)                                                                                             \
            missing = "sqlite3_" #name;                                                                                \
    }
    VUDE_SQLITE_FUNCTIONS(VUDE_SQLITE_LOOKUP)
#undef VUDE_SQLITE_LOOKUP
    if (!missing.empty()) {
        auto error = "the SQLite library " + std::string(file) + " lacks " + missing + ": " + loaderError();
        dlclose(handle);
        return unexpected(std::move(error));
    }
    // Each connection would take room for twenty pages up front, touched at
    // once; the store's connections mostly rest, and take pages as they read.
    // Only before the library's first use, so a library already in use keeps
    // its settings (the call then fails, and nothing changes).
    if (const auto config = reinterpret_cast<decltype(&sqlite3_config)>(dlsym(handle, "sqlite3_config")))
        config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
    return library;
}

const Expected<SqliteLibrary, std::string>& SqliteLibrary::shared()
{
    static const Expected<SqliteLibrary, std::string> loaded = load(fileName);
    return loaded;
}
