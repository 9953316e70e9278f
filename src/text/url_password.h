#pragma once
// URLs as the program shows them. A URL may carry a user name and password
// ("http://alice:s3cret@host/a"); the fetch needs them, but no message,
// progress line or record shows the password: it is shown as "***"
// ("http://alice:***@host/a"). All texts are UTF-8; only ASCII delimiters are
// looked at, so no character is ever split.

#include <string>
#include <string_view>

namespace tavrin {

// `url` with the password of its user information replaced by "***". The
// user information is what comes before the last "@" of the authority, the
// part after "scheme://" (or from the start, when there is no scheme) up to
// the first "/", "?", "#" or "\"; its password is what follows its first ":".
// A URL without a password, or with an empty one, is returned as it stands.
std::string url_without_password(std::string_view url);

// `text` with the password of every URL in it that begins with a scheme and
// "://" replaced by "***". For free text that may quote URLs, such as a
// library's error message; there an authority also ends at white space or a
// quote.
std::string text_without_url_passwords(std::string_view text);

}  // namespace tavrin
