#include "cookies/keyring_key_provider.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace tavrin {
namespace {

struct Lookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    KeyringAnswer answer;
};

std::string label_of(Browser browser) {
    return browser == Browser::chrome ? "Chrome Safe Storage" : "Chromium Safe Storage";
}

// One lookup; a password, or none with GLib's reason in `problem` (empty
// when the keyring simply holds no such item).
std::optional<std::string> look_up(const SecretSchema& schema, const char* application, std::string& problem) {
    GError* error = nullptr;
    gchar* found = application != nullptr
                       ? secret_password_lookup_sync(&schema, nullptr, &error, "application", application, nullptr)
                       : secret_password_lookup_sync(&schema, nullptr, &error, nullptr);
    if (error != nullptr) {
        problem = error->message != nullptr ? error->message : "unknown failure";
        g_error_free(error);
    }
    if (found == nullptr) {
        return std::nullopt;
    }
    std::string password(found);
    secret_password_free(found);  // wipes it
    return password;
}

KeyringAnswer ask_keyring(Browser browser) {
    // Built field by field: SecretSchema has reserved fields that must be
    // zero.
    SecretSchema current{};
    current.name = "chrome_libsecret_os_crypt_password_v2";
    current.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    current.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
    SecretSchema older{};
    older.name = "chrome_libsecret_os_crypt_password";
    older.flags = SECRET_SCHEMA_NONE;

    // libsecret speaks over GLib's shared session bus connection, which by
    // default ends the program when the bus goes away: not this program.
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        std::string problem = error != nullptr && error->message != nullptr ? error->message : "unknown failure";
        g_clear_error(&error);
        return {std::nullopt, "the desktop's keyring could not be asked: " + problem};
    }
    g_dbus_connection_set_exit_on_close(bus, FALSE);

    const char* application = browser == Browser::chrome ? "chrome" : "chromium";
    std::string problem;
    std::optional<std::string> password = look_up(current, application, problem);
    if (!password && problem.empty()) {
        password = look_up(older, nullptr, problem);
    }
    // Nothing of the keyring stays connected after the question.
    secret_service_disconnect();
    g_object_unref(bus);
    if (password) {
        return {std::move(password), {}};
    }
    if (!problem.empty()) {
        return {std::nullopt, "the desktop's keyring could not be asked: " + problem};
    }
    return {std::nullopt, "the desktop's keyring holds no \"" + label_of(browser) + "\" password"};
}

}  // namespace

KeyringAnswer KeyringKeyProvider::safe_storage_password(Browser browser) {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus == nullptr || *bus == '\0') {
        return {std::nullopt, "no D-Bus session bus to reach the desktop's keyring (DBUS_SESSION_BUS_ADDRESS is not set)"};
    }
    // libsecret waits on the bus without a limit of its own; the lookup runs
    // on a thread of its own, which is left behind, holding only its own
    // state, when it does not finish in time.
    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, browser] {
            KeyringAnswer answer;
            try {
                answer = ask_keyring(browser);
            } catch (const std::exception& failure) {
                answer = {std::nullopt, std::string("the desktop's keyring could not be asked: ") + failure.what()};
            }
            const std::lock_guard lock(lookup->mutex);
            lookup->answer = std::move(answer);
            lookup->done = true;
            lookup->finished.notify_all();
        }).detach();
    } catch (const std::system_error& failure) {
        return {std::nullopt, std::string("the desktop's keyring could not be asked: ") + failure.what()};
    }
    std::unique_lock lock(lookup->mutex);
    if (!lookup->finished.wait_for(lock, time_limit_, [&] { return lookup->done; })) {
        const auto seconds = std::chrono::duration_cast<std::chrono::duration<double>>(time_limit_).count();
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", seconds);
        return {std::nullopt, std::string("the desktop's keyring did not answer within ") + limit + " seconds"};
    }
    return std::move(lookup->answer);
}

}  // namespace tavrin
