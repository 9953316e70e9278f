#include "cookies/keyring_key_provider.h"

#include <dlfcn.h>
#include <libsecret/secret.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace tavrin {
namespace {

// libsecret, with GLib under it, is loaded only when a keyring is asked:
// linked, its fifteen libraries would be loaded and relocated at the start
// of every run of the command line, most of which never asks.
struct SecretCalls {
    decltype(&secret_password_lookup_sync) password_lookup_sync = nullptr;
    decltype(&secret_password_free) password_free = nullptr;
    decltype(&secret_service_disconnect) service_disconnect = nullptr;
    decltype(&g_bus_get_sync) bus_get_sync = nullptr;
    decltype(&g_dbus_connection_set_exit_on_close) set_exit_on_close = nullptr;
    decltype(&g_error_free) error_free = nullptr;
    decltype(&g_object_unref) object_unref = nullptr;
    std::string problem;  // why they could not be loaded; empty when they were
};

constexpr const char* kSecretLibrary = "libsecret-1.so.0";

template <typename Call>
void find(void* library, const char* name, Call& call, std::string& problem) {
    if (problem.empty()) {
        call = reinterpret_cast<Call>(dlsym(library, name));
        if (call == nullptr) {
            problem = std::string(kSecretLibrary) + " has no " + name;
        }
    }
}

SecretCalls load_secret_calls() {
    SecretCalls calls;
    // Global, as GLib expects of itself; never unloaded, as GLib cannot be.
    void* library = dlopen(kSecretLibrary, RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        calls.problem = std::string(kSecretLibrary) + " could not be loaded (" +
                        (reason != nullptr ? reason : "no reason given") +
                        "); the package libsecret-1-0 has it";
        return calls;
    }
    find(library, "secret_password_lookup_sync", calls.password_lookup_sync, calls.problem);
    find(library, "secret_password_free", calls.password_free, calls.problem);
    find(library, "secret_service_disconnect", calls.service_disconnect, calls.problem);
    find(library, "g_bus_get_sync", calls.bus_get_sync, calls.problem);
    find(library, "g_dbus_connection_set_exit_on_close", calls.set_exit_on_close, calls.problem);
    find(library, "g_error_free", calls.error_free, calls.problem);
    find(library, "g_object_unref", calls.object_unref, calls.problem);
    return calls;
}

const SecretCalls& secret_calls() {
    static const SecretCalls calls = load_secret_calls();
    return calls;
}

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
std::optional<std::string> look_up(const SecretCalls& secret, const SecretSchema& schema,
                                   const char* application, std::string& problem) {
    GError* error = nullptr;
    gchar* found = application != nullptr ? secret.password_lookup_sync(&schema, nullptr, &error,
                                                                        "application", application, nullptr)
                                          : secret.password_lookup_sync(&schema, nullptr, &error, nullptr);
    if (error != nullptr) {
        problem = error->message != nullptr ? error->message : "unknown failure";
        secret.error_free(error);
    }
    if (found == nullptr) {
        return std::nullopt;
    }
    std::string password(found);
    secret.password_free(found);  // wipes it
    return password;
}

KeyringAnswer ask_keyring(Browser browser) {
    const SecretCalls& secret = secret_calls();
    if (!secret.problem.empty()) {
        return {std::nullopt, "the desktop's keyring could not be asked: " + secret.problem};
    }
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
    GDBusConnection* bus = secret.bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        std::string problem =
            error != nullptr && error->message != nullptr ? error->message : "unknown failure";
        if (error != nullptr) {
            secret.error_free(error);
        }
        return {std::nullopt, "the desktop's keyring could not be asked: " + problem};
    }
    secret.set_exit_on_close(bus, FALSE);

    const char* application = browser == Browser::chrome ? "chrome" : "chromium";
    std::string problem;
    std::optional<std::string> password = look_up(secret, current, application, problem);
    if (!password && problem.empty()) {
        password = look_up(secret, older, nullptr, problem);
    }
    // Nothing of the keyring stays connected after the question.
    secret.service_disconnect();
    secret.object_unref(bus);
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
        return {std::nullopt,
                "no D-Bus session bus to reach the desktop's keyring (DBUS_SESSION_BUS_ADDRESS is not set)"};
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
                answer = {std::nullopt,
                          std::string("the desktop's keyring could not be asked: ") + failure.what()};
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
        return {std::nullopt,
                std::string("the desktop's keyring did not answer within ") + limit + " seconds"};
    }
    return std::move(lookup->answer);
}

}  // namespace tavrin
