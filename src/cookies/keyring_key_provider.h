#pragma once
// The keyring password of Chromium and Chrome, asked of the desktop's Secret
// Service (GNOME Keyring, KeePassXC ...) through libsecret,
// where those browsers keep it on Linux: an item of the schema
// "chrome_libsecret_os_crypt_password_v2" whose attribute "application" is
// "chromium" or "chrome", or else of the older schema
// "chrome_libsecret_os_crypt_password". The password is handed to the reader
// and to no one else. (Under KDE those browsers keep it in KWallet's own
// folder "Chromium Keys" instead, which is not read here.)
//
// The question never hangs: without a session bus (no
// DBUS_SESSION_BUS_ADDRESS) it is not asked at all, since libsecret would
// try to start a bus of its own; and a bus or keyring that does not answer
// within the time limit gives no password. The keyring may ask the user to
// unlock it, so the limit leaves time to type a password.

#include <chrono>

#include "cookies/key_provider.h"

namespace tavrin {

class KeyringKeyProvider final : public KeyProvider {
public:
    explicit KeyringKeyProvider(std::chrono::milliseconds time_limit = std::chrono::seconds(60))
        : time_limit_(time_limit) {}
    KeyringAnswer safe_storage_password(Browser browser) override;

private:
    std::chrono::milliseconds time_limit_;
};

}  // namespace tavrin
