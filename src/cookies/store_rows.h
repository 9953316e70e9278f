#pragma once
// What the readers of Firefox's and Chromium's stores share: the rows of the
// cookie table from the store's private copy, the host column read as a
// cookie's domain, and a cookie kept or counted as unusable. Inside
// src/cookies.

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "cookies/cookie_jar.h"
#include "cookies/sqlite_store.h"

namespace tavrin::detail {

// A column to select; when the table lacks it (an older version of the
// browser), `stand_in` is selected instead, or, when that is empty, the store
// is not one of this browser's.
struct StoreColumn {
    std::string_view name;
    std::string_view stand_in;
};

class StoreRows {
public:
    // Opens a copy of `path` and selects `columns` of `table` in their order.
    // `browser` names the store in error texts ("Firefox").
    StoreRows(const std::string& path, std::string_view browser, std::string_view table,
              std::initializer_list<StoreColumn> columns);

    // Empty while the store reads; else its file and why it cannot be read.
    const std::string& error() const { return error_; }
    const SqliteStore& store() const { return *store_; }

    // Steps to the next row: false at the end, and on a failure (`error`).
    bool next();
    const SqliteStatement& row() const { return *rows_; }

    // When the store could not be read, or broke off half way: the jar gets
    // the error and loses the cookies taken so far.
    void hand_over_failure(CookieJar& jar) const;

private:
    std::string error_;
    std::unique_ptr<SqliteStore> store_;
    std::unique_ptr<SqliteStatement> rows_;
};

// The domain and the host-only flag of a cookie from a host column, where a
// leading dot marks a domain cookie.
void set_host(Cookie& cookie, std::string_view host);

// Adds `cookie` to the jar, or counts it when a cookie line cannot carry it.
void keep(CookieJar& jar, Cookie&& cookie);

}  // namespace tavrin::detail
