#include "cookie_stores.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace tavrin::test {
namespace {

struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

std::string hex(const unsigned char* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

}  // namespace

TestDatabase::TestDatabase(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
        throw std::runtime_error("open " + path + ": " + sqlite3_errmsg(db_));
    }
}

TestDatabase::~TestDatabase() {
    sqlite3_close(db_);
}

void TestDatabase::exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message != nullptr ? message : "?";
        sqlite3_free(message);
        throw std::runtime_error(sql + ": " + text);
    }
}

void TestDatabase::run(const std::string& sql, const std::vector<SqlValue>& values) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(statement, sqlite3_finalize);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int index = static_cast<int>(i) + 1;
        if (const auto* number = std::get_if<std::int64_t>(&values[i])) {
            sqlite3_bind_int64(statement, index, *number);
        } else if (const auto* text = std::get_if<std::string>(&values[i])) {
            sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), nullptr);
        } else {
            const Blob& blob = std::get<Blob>(values[i]);
            sqlite3_bind_blob(statement, index, blob.bytes.data(), static_cast<int>(blob.bytes.size()), nullptr);
        }
    }
    if (sqlite3_step(statement) != SQLITE_DONE) {
        throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
    }
}

void make_firefox_store(TestDatabase& db, int schema_version) {
    db.exec(
        "PRAGMA journal_mode = WAL;"
        "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, originAttributes TEXT NOT NULL DEFAULT '', name TEXT, "
        "value TEXT, host TEXT, path TEXT, expiry INTEGER, lastAccessed INTEGER, creationTime INTEGER, "
        "isSecure INTEGER, isHttpOnly INTEGER, inBrowserElement INTEGER DEFAULT 0, sameSite INTEGER DEFAULT 0, "
        "schemeMap INTEGER DEFAULT 0, isPartitionedAttributeSet INTEGER DEFAULT 0, updateTime INTEGER, "
        "CONSTRAINT moz_uniqueid UNIQUE (name, host, path, originAttributes));"
        "PRAGMA user_version = " +
        std::to_string(schema_version) + ";");
}

void add_firefox_cookie(TestDatabase& db, const FirefoxCookie& cookie) {
    db.run(
        "INSERT INTO moz_cookies (originAttributes, name, value, host, path, expiry, lastAccessed, creationTime, "
        "isSecure, isHttpOnly, updateTime) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1797158462199526, 1797158461411703, "
        "?7, ?8, 1797158462199526)",
        {cookie.origin_attributes, cookie.name, cookie.value, cookie.host, cookie.path, cookie.expiry,
         std::int64_t{cookie.secure}, std::int64_t{cookie.http_only}});
}

void make_chromium_store(TestDatabase& db, int meta_version) {
    db.exec(
        "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);"
        "CREATE TABLE cookies(creation_utc INTEGER NOT NULL,host_key TEXT NOT NULL,top_frame_site_key TEXT NOT "
        "NULL,name TEXT NOT NULL,value TEXT NOT NULL,encrypted_value BLOB NOT NULL,path TEXT NOT NULL,expires_utc "
        "INTEGER NOT NULL,is_secure INTEGER NOT NULL,is_httponly INTEGER NOT NULL,last_access_utc INTEGER NOT "
        "NULL,has_expires INTEGER NOT NULL,is_persistent INTEGER NOT NULL,priority INTEGER NOT NULL,samesite "
        "INTEGER NOT NULL,source_scheme INTEGER NOT NULL,source_port INTEGER NOT NULL,last_update_utc INTEGER NOT "
        "NULL,source_type INTEGER NOT NULL,has_cross_site_ancestor INTEGER NOT NULL);"
        "CREATE UNIQUE INDEX cookies_unique_index ON cookies(host_key, top_frame_site_key, "
        "has_cross_site_ancestor, name, path, source_scheme, source_port);"
        "INSERT INTO meta VALUES ('mmap_status', '-1');");
    db.run("INSERT INTO meta VALUES ('version', ?1), ('last_compatible_version', ?1)",
           {std::to_string(meta_version)});
}

void add_chromium_cookie(TestDatabase& db, const ChromiumCookie& cookie) {
    db.run(
        "INSERT INTO cookies VALUES (13441635609179000, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 13441635609179000, ?10, "
        "?10, 1, 0, 1, 80, 13441635609179000, 0, 0)",
        {cookie.host_key, cookie.top_frame_site_key, cookie.name, cookie.value, Blob{cookie.encrypted_value},
         cookie.path, cookie.expires_utc, std::int64_t{cookie.secure}, std::int64_t{cookie.http_only},
         std::int64_t{cookie.has_expires}});
}

std::int64_t chromium_time(std::int64_t unix_seconds) {
    return (unix_seconds + 11'644'473'600) * 1'000'000;
}

std::string chromium_encrypt(std::string_view mark, std::string_view password, std::string_view value,
                             std::string_view host_key, bool host_digest) {
    unsigned char key[16];
    static constexpr unsigned char kSalt[] = "saltysalt";
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), kSalt, 9, 1, EVP_sha1(), 16, key) !=
        1) {
        throw std::runtime_error("PBKDF2");
    }
    std::string plain;
    if (host_digest) {
        unsigned char digest[32];
        unsigned int size = 0;
        EVP_Digest(host_key.data(), host_key.size(), digest, &size, EVP_sha256(), nullptr);
        plain.assign(reinterpret_cast<const char*>(digest), size);
    }
    plain += value;
    const std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> context(EVP_CIPHER_CTX_new());
    unsigned char iv[16];
    std::fill(std::begin(iv), std::end(iv), ' ');
    std::string cipher(plain.size() + 16, '\0');
    int written = 0;
    int last = 0;
    auto* out = reinterpret_cast<unsigned char*>(cipher.data());
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key, iv) != 1 ||
        EVP_EncryptUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), out + written, &last) != 1) {
        throw std::runtime_error("AES");
    }
    cipher.resize(static_cast<std::size_t>(written + last));
    return std::string(mark) + cipher;
}

std::string file_state(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return "missing";
    }
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    unsigned char digest[32];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    return hex(digest, size) + " " + std::to_string(status.st_mtim.tv_sec) + "." +
           std::to_string(status.st_mtim.tv_nsec) + " mode " + std::to_string(status.st_mode);
}

std::string describe(const Cookie& cookie) {
    return (cookie.http_only ? "#HttpOnly_" : "") + std::string(cookie.host_only ? "" : ".") + cookie.domain + " " +
           cookie.path + (cookie.secure ? " secure " : " ") + std::to_string(cookie.expires) + " " + cookie.name +
           "=" + cookie.value;
}

std::vector<std::string> describe(const CookieJar& jar) {
    std::vector<std::string> texts;
    for (const Cookie& cookie : jar.cookies) {
        texts.push_back(describe(cookie));
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

}  // namespace tavrin::test
