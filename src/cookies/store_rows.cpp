#include "cookies/store_rows.h"

#include <set>

#include "cookies/cookie_domain.h"

namespace tavrin::detail {

StoreRows::StoreRows(const std::string& path, std::string_view browser, std::string_view table,
                     std::initializer_list<StoreColumn> columns) {
    store_ = SqliteStore::open_copy(path, error_);
    if (!store_) {
        return;
    }
    const std::set<std::string> present = store_->columns(table);
    std::string sql = "SELECT ";
    for (const StoreColumn& column : columns) {
        std::string_view chosen = column.name;
        if (!present.contains(std::string(column.name))) {
            if (column.stand_in.empty()) {
                error_ = path + ": not a " + std::string(browser) + " cookie store (" +
                         (present.empty() ? "no table " + std::string(table)
                                          : std::string(table) + " has no column " + std::string(column.name)) +
                         ")";
                return;
            }
            chosen = column.stand_in;
        }
        sql += std::string(sql.size() > 7 ? ", " : "") + std::string(chosen);
    }
    // Table and column names come from the lists of this room, never from the
    // store.
    sql += " FROM " + std::string(table);
    rows_ = std::make_unique<SqliteStatement>(*store_, sql);
    if (!rows_->prepared()) {
        error_ = store_->failure();
    }
}

bool StoreRows::next() {
    if (!error_.empty()) {
        return false;
    }
    const int step = rows_->step();
    if (step == SQLITE_ROW) {
        return true;
    }
    if (step != SQLITE_DONE) {
        error_ = store_->failure();
    }
    return false;
}

void StoreRows::hand_over_failure(CookieJar& jar) const {
    if (!error_.empty()) {
        jar.cookies.clear();
        jar.error = error_;
    }
}

void set_host(Cookie& cookie, std::string_view host) {
    cookie.host_only = !host.starts_with('.');
    if (!cookie.host_only) {
        host.remove_prefix(1);
    }
    cookie.domain = comparable_host(host);
}

void keep(CookieJar& jar, Cookie&& cookie) {
    if (fits_cookie_line(cookie)) {
        jar.cookies.push_back(std::move(cookie));
    } else {
        ++jar.unusable;
    }
}

}  // namespace tavrin::detail
