#pragma once
// A browser's SQLite store, read from a private copy. A running browser holds
// its store locked (Firefox) or may write to it at any moment, and the store
// must never change because of us: so the store file and its journal
// ("-wal", or "-journal") are copied into a folder of our own (mode 0700),
// SQLite opens only the copy, and the copy is removed when the store is
// closed. SQLite itself is loaded with the first store opened, not at the
// start of every run: most runs read no browser's store. Inside src/cookies.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace tavrin::detail {

class SqliteStore {
public:
    // Copies `path` and opens the copy. Null on failure, with `error` naming
    // the file and why.
    static std::unique_ptr<SqliteStore> open_copy(const std::string& path, std::string& error);
    ~SqliteStore();
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    sqlite3* db() const { return db_; }
    // The store's own path, for error texts.
    const std::string& path() const { return path_; }
    // "<store's path>: <SQLite's last error>".
    std::string failure() const;

    // The names of a table's columns; empty when there is no such table.
    std::set<std::string> columns(std::string_view table) const;
    // PRAGMA user_version.
    std::int64_t user_version() const;

private:
    SqliteStore(std::string path, std::string folder) : path_(std::move(path)), folder_(std::move(folder)) {}

    std::string path_;
    std::string folder_;  // the copy's own folder
    sqlite3* db_ = nullptr;
};

// A prepared statement, finalised at the end of its scope.
class SqliteStatement {
public:
    SqliteStatement(const SqliteStore& store, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool prepared() const { return statement_ != nullptr; }
    // Binds `text`, which must outlive the statement's steps.
    void bind(int index, std::string_view text);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();

    std::string text(int column) const;
    std::int64_t integer(int column) const;

private:
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace tavrin::detail
