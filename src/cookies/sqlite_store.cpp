#include "cookies/sqlite_store.h"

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
    const int opened = sqlite3_open_v2(copy.c_str(), &store->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened != SQLITE_OK) {
        error = store->db_ != nullptr ? store->failure() : path + ": " + sqlite3_errstr(opened);
        return nullptr;
    }
    // The file is whatever the user pointed at: its schema runs no function
    // of ours, and it cannot make SQLite write outside the copy.
    sqlite3_db_config(store->db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(store->db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_limit(store->db_, SQLITE_LIMIT_ATTACHED, 0);
    // The first read checks that this is a database at all.
    if (sqlite3_exec(store->db_, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = store->failure();
        return nullptr;
    }
    return store;
}

SqliteStore::~SqliteStore() {
    sqlite3_close_v2(db_);
    remove_folder(folder_);
}

std::string SqliteStore::failure() const {
    return path_ + ": " + sqlite3_errmsg(db_);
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
    if (sqlite3_prepare_v2(store.db(), sql.data(), static_cast<int>(sql.size()), &statement_, nullptr) != SQLITE_OK) {
        statement_ = nullptr;
    }
}

void SqliteStatement::bind(int index, std::string_view text) {
    // No destructor (SQLITE_STATIC): the text outlives every step.
    sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), nullptr);
}

std::string SqliteStatement::text(int column) const {
    const void* bytes = sqlite3_column_blob(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    return bytes == nullptr ? std::string() : std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

}  // namespace tavrin::detail
