#include "cookies/sqlite_store.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace tavrin::detail {
namespace {

// SQLite's calls, from the library loaded when the first store is opened.
struct SqliteCalls {
    decltype(&sqlite3_open_v2) open_v2 = nullptr;
    decltype(&sqlite3_close_v2) close_v2 = nullptr;
    decltype(&sqlite3_errstr) errstr = nullptr;
    decltype(&sqlite3_errmsg) errmsg = nullptr;
    decltype(&sqlite3_db_config) db_config = nullptr;
    decltype(&sqlite3_limit) limit = nullptr;
    decltype(&sqlite3_exec) exec = nullptr;
    decltype(&sqlite3_prepare_v2) prepare_v2 = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_bind_text) bind_text = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_column_blob) column_blob = nullptr;
    decltype(&sqlite3_column_bytes) column_bytes = nullptr;
    decltype(&sqlite3_column_int64) column_int64 = nullptr;
    std::string problem;  // why they could not be loaded; empty when they were
};

constexpr const char* kSqliteLibrary = "libsqlite3.so.0";

template <typename Call>
void find(void* library, const char* name, Call& call, std::string& problem) {
    if (problem.empty()) {
        call = reinterpret_cast<Call>(dlsym(library, name));
        if (call == nullptr) {
            problem = std::string(kSqliteLibrary) + " has no " + name;
        }
    }
}

SqliteCalls load_sqlite_calls() {
    SqliteCalls calls;
    // Never unloaded: a store may be open until the run ends.
    void* library = dlopen(kSqliteLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        calls.problem = std::string(kSqliteLibrary) + " could not be loaded (" +
                        (reason != nullptr ? reason : "no reason given") +
                        "); the package libsqlite3-0 has it";
        return calls;
    }
    find(library, "sqlite3_open_v2", calls.open_v2, calls.problem);
    find(library, "sqlite3_close_v2", calls.close_v2, calls.problem);
    find(library, "sqlite3_errstr", calls.errstr, calls.problem);
    find(library, "sqlite3_errmsg", calls.errmsg, calls.problem);
    find(library, "sqlite3_db_config", calls.db_config, calls.problem);
    find(library, "sqlite3_limit", calls.limit, calls.problem);
    find(library, "sqlite3_exec", calls.exec, calls.problem);
    find(library, "sqlite3_prepare_v2", calls.prepare_v2, calls.problem);
    find(library, "sqlite3_finalize", calls.finalize, calls.problem);
    find(library, "sqlite3_bind_text", calls.bind_text, calls.problem);
    find(library, "sqlite3_step", calls.step, calls.problem);
    find(library, "sqlite3_column_blob", calls.column_blob, calls.problem);
    find(library, "sqlite3_column_bytes", calls.column_bytes, calls.problem);
    find(library, "sqlite3_column_int64", calls.column_int64, calls.problem);
    return calls;
}

// Loaded once, by the first store opened; a store exists only once they are.
const SqliteCalls& sqlite() {
    static const SqliteCalls calls = load_sqlite_calls();
    return calls;
}

// No browser's cookie store comes near this; a larger file is not one.
constexpr std::int64_t kMaxStoreBytes = std::int64_t{512} * 1024 * 1024;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::string errno_text(int error) {
    return std::strerror(error);
}

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Copies `from` to `to` (a new file, mode 0600). When `optional`, a missing
// `from` is no fault. Fills `error` ("<from>: why") and returns false on a
// fault.
bool copy_file(const std::string& from, const std::string& to, bool optional, std::string& error) {
    const FileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (source.get() < 0) {
        if (optional && errno == ENOENT) {
            return true;
        }
        error = from + ": " + errno_text(errno);
        return false;
    }
    struct stat status {};
    if (::fstat(source.get(), &status) != 0) {
        error = from + ": " + errno_text(errno);
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        error = from + ": is a folder, not a cookie store";
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error = from + ": is not a regular file";
        return false;
    }
    if (status.st_size > kMaxStoreBytes) {
        error = from + ": larger than 512 MiB, too large for a cookie store";
        return false;
    }
    const FileDescriptor target(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (target.get() < 0) {
        error = "cannot make a private copy of " + from + ": " + errno_text(errno);
        return false;
    }
    char buffer[64 * 1024];
    std::int64_t copied = 0;
    for (;;) {
        const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = from + ": " + errno_text(errno);
            return false;
        }
        if (got == 0) {
            return true;
        }
        copied += got;
        if (copied > kMaxStoreBytes) {
            error = from + ": larger than 512 MiB, too large for a cookie store";
            return false;
        }
        if (!write_all(target.get(), buffer, static_cast<std::size_t>(got))) {
            error = "cannot make a private copy of " + from + ": " + errno_text(errno);
            return false;
        }
    }
}

void remove_folder(const std::string& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::open_copy(const std::string& path, std::string& error) {
    if (!sqlite().problem.empty()) {
        error = path + ": " + sqlite().problem;
        return nullptr;
    }
    std::error_code failed;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(failed);
    if (failed) {
        temporary = "/tmp";
    }
    std::string pattern = (temporary / "tavrin-cookies-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a private copy of " + path + ": " + pattern + ": " + errno_text(errno);
        return nullptr;
    }
    std::unique_ptr<SqliteStore> store(new SqliteStore(path, pattern));
    const std::string copy = pattern + "/store";
    // The journal goes with the store: Firefox keeps recent changes in its
    // write-ahead log, and a rollback journal left by a write in progress is
    // rolled back on the copy, as the browser would.
    if (!copy_file(path, copy, false, error) || !copy_file(path + "-wal", copy + "-wal", true, error) ||
        !copy_file(path + "-journal", copy + "-journal", true, error)) {
        return nullptr;
    }
    const int opened =
        sqlite().open_v2(copy.c_str(), &store->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened != SQLITE_OK) {
        error = store->db_ != nullptr ? store->failure() : path + ": " + sqlite().errstr(opened);
        return nullptr;
    }
    // The file is whatever the user pointed at: its schema runs no function
    // of ours, and it cannot make SQLite write outside the copy.
    sqlite().db_config(store->db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite().db_config(store->db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite().limit(store->db_, SQLITE_LIMIT_ATTACHED, 0);
    // The first read checks that this is a database at all.
    if (sqlite().exec(store->db_, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        error = store->failure();
        return nullptr;
    }
    return store;
}

SqliteStore::~SqliteStore() {
    sqlite().close_v2(db_);
    remove_folder(folder_);
}

std::string SqliteStore::failure() const {
    return path_ + ": " + sqlite().errmsg(db_);
}

std::set<std::string> SqliteStore::columns(std::string_view table) const {
    std::set<std::string> names;
    // The table's name is bound, never spliced into the text.
    SqliteStatement statement(*this, "SELECT name FROM pragma_table_info(?1)");
    if (!statement.prepared()) {
        return names;
    }
    statement.bind(1, table);
    while (statement.step() == SQLITE_ROW) {
        names.insert(statement.text(0));
    }
    return names;
}

std::int64_t SqliteStore::user_version() const {
    SqliteStatement statement(*this, "PRAGMA user_version");
    return statement.prepared() && statement.step() == SQLITE_ROW ? statement.integer(0) : 0;
}

SqliteStatement::SqliteStatement(const SqliteStore& store, std::string_view sql) {
    if (sqlite().prepare_v2(store.db(), sql.data(), static_cast<int>(sql.size()), &statement_, nullptr) !=
        SQLITE_OK) {
        statement_ = nullptr;
    }
}

void SqliteStatement::bind(int index, std::string_view text) {
    // No destructor (SQLITE_STATIC): the text outlives every step.
    sqlite().bind_text(statement_, index, text.data(), static_cast<int>(text.size()), nullptr);
}

SqliteStatement::~SqliteStatement() {
    sqlite().finalize(statement_);
}

int SqliteStatement::step() {
    return sqlite().step(statement_);
}

std::int64_t SqliteStatement::integer(int column) const {
    return sqlite().column_int64(statement_, column);
}

std::string SqliteStatement::text(int column) const {
    const void* bytes = sqlite().column_blob(statement_, column);
    const int size = sqlite().column_bytes(statement_, column);
    return bytes == nullptr ? std::string()
                            : std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

}  // namespace tavrin::detail
