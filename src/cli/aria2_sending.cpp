/*
 * Reads the aria2 RPC secret, checks an aria2 endpoint and sends lessons to it as downloads,
 * writing every message to the console's error stream. A failure kind or a per-download outcome is
 * turned into one line of words by failure_words or outcome_words. Endpoint URLs in those words
 * come through where or url_without_password. send_to_aria2 writes one line per lesson, then the
 * handoff's overall failure if there is one, then a summary, and returns how many lessons were not
 * added.
 */
#include "cli/aria2_sending.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "text/url_password.h"

namespace tavrin {

namespace {

// Uses the host and port that aria2_where gives; only when that is empty does it fall back to the
// endpoint URL passed through url_without_password.
std::string where(const Aria2Target& target) {
    const std::string host_and_port = aria2_where(target.endpoint);
    return host_and_port.empty() ? url_without_password(target.endpoint.url) : host_and_port;
}

// Why the whole request failed, naming aria2 and where it was looked for.
std::string failure_words(const Aria2Target& target, const Aria2Status& status) {
    const std::string at = "aria2 at " + where(target);
    const std::string how_to_give =
        std::string("--aria2-secret-file FILE or the environment variable ") + kAria2SecretVariable;
    // Each failure kind gets its own wording; none gives an empty string, and refused leaves the
    // switch for the generic refusal line at the end.
    switch (status.failure) {
        case Aria2Failure::none:
            return {};
        case Aria2Failure::bad_url:
            return "--aria2-rpc " + url_without_password(target.endpoint.url) +
                   ": not the RPC URL of aria2, such as " + std::string(kAria2DefaultRpcUrl) + " (" +
                   status.detail + ")";
        case Aria2Failure::secret_needed:
            return "--aria2-rpc: " + status.detail +
                   " is not a loopback address; an aria2 that others can reach over the network is sent "
                   "nothing without its secret (aria2c --rpc-secret): give it with " +
                   how_to_give;
        case Aria2Failure::cannot_connect:
            return "could not reach " + at + ": " + status.detail + " (is aria2c running with --enable-rpc?)";
        case Aria2Failure::timed_out:
            return at + " gave no answer in time (" + status.detail + ")";
        case Aria2Failure::broken:
            return "the connection to " + at + " failed: " + status.detail;
        case Aria2Failure::too_large:
            return at + " sent an answer larger than aria2 gives (" + status.detail + ")";
        case Aria2Failure::not_aria2:
            return "what answers at " + where(target) + " is not aria2's RPC interface: " + status.detail +
                   " (its URL is like " + std::string(kAria2DefaultRpcUrl) + ")";
        case Aria2Failure::unauthorized:
            // An empty secret_source means no secret was given, so the user is told how to give
            // one rather than that one was refused.
            if (target.secret_source.empty()) {
                return at + " wants its secret (it runs with --rpc-secret): give it with " + how_to_give;
            }
            return at + " refused the secret of " + target.secret_source + " (" + status.detail + ")";
        case Aria2Failure::refused:
            break;
    }
    return at + " refused the request: " + status.detail;
}

std::string outcome_words(const Aria2Added& added) {
    // not_sent leaves the switch and gets the last line.
    switch (added.outcome) {
        case Aria2Added::Outcome::added:
            return "added to aria2, GID " + added.gid;
        case Aria2Added::Outcome::refused:
            return "aria2 did not add it: " + added.error;
        case Aria2Added::Outcome::unanswered:
            return "sent to aria2, but no answer came back; aria2 may have added it";
        case Aria2Added::Outcome::not_added:
            return "not added to aria2";
        case Aria2Added::Outcome::not_sent:
            break;
    }
    return "not sent to aria2";
}

// The first line of `text`, without its line break: a secret has none.
std::string_view first_line(std::string_view text, bool& more) {
    // With no line break, end is npos and substr takes the whole text. more is set only when
    // something other than line breaks follows the first break: for "abc\r\n" it is false, for
    // "abc\nx" it is true.
    const std::size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    more = end != std::string_view::npos && text.find_first_not_of("\r\n", end) != std::string_view::npos;
    return line;
}

}  // namespace

SecretRead read_aria2_secret(const std::string& file) {
    SecretRead read;
    // With no file named, the secret comes from the environment variable; an unset or empty
    // variable leaves secret, source and error all empty.
    if (file.empty()) {
        const char* value = std::getenv(kAria2SecretVariable);
        if (value != nullptr && value[0] != '\0') {
            read.secret = value;
            read.source = kAria2SecretVariable;
        }
        return read;
    }
    // The source is set before any read, so each error below can be reported with the file it came
    // from.
    read.source = "--aria2-secret-file " + file;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        read.error = std::strerror(errno);
        return read;
    }
    // One byte more than the limit is asked for, so a file that is too long shows as a gcount
    // above kMaxSecretFileBytes without reading it all.
    std::string text(kMaxSecretFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Only bad() counts as a read error: a file shorter than the buffer sets eof and fail, which
    // is the normal case here.
    if (in.bad()) {
        read.error = "cannot be read";
        return read;
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxSecretFileBytes) {
        read.error = "more than " + std::to_string(kMaxSecretFileBytes) + " bytes, not a secret";
        return read;
    }
    bool more = false;
    read.secret = std::string(first_line(text, more));
    // A first line that is empty is an error even if later lines hold text; trailing line breaks
    // alone are accepted, but any further text clears the secret so none is returned with the
    // error.
    if (read.secret.empty()) {
        read.error = "empty, no secret in it";
    } else if (more) {
        read.error = "more than one line; the secret is one line";
        read.secret.clear();
    }
    return read;
}

std::string aria2_target_problem(const Aria2Target& target) {
    const Aria2Status checked = check_aria2_endpoint(target.endpoint);
    // An empty string means the endpoint passed check_aria2_endpoint.
    return checked.ok() ? std::string() : failure_words(target, checked);
}

bool aria2_answers(const Aria2Target& target, Console& console) {
    // Asking for aria2's version is the probe; on failure the reason is written with the note that
    // nothing was fetched or added.
    const Aria2Version version = aria2_version(target.endpoint);
    if (version.status.ok()) {
        return true;
    }
    write_error_line(console.err, failure_words(target, version.status) + "; nothing fetched, nothing added");
    return false;
}

std::size_t send_to_aria2(const Aria2Target& target, const std::vector<Aria2Lesson>& lessons,
                          Console& console) {
    // With no lessons nothing is sent and 0 is returned, so the empty case reports no lesson as
    // not added.
    if (lessons.empty()) {
        write_error_line(console.err, "no lesson to send to aria2");
        return 0;
    }
    std::vector<Aria2Download> downloads;
    downloads.reserve(lessons.size());
    for (const Aria2Lesson& lesson : lessons) {
        downloads.push_back(lesson.download);
    }
    // All downloads go in one handoff, and handoff.added is read with at(i), one entry per lesson
    // in the same order.
    const Aria2Handoff handoff = add_to_aria2(target.endpoint, downloads, target.options);

    std::size_t not_added = 0;
    for (std::size_t i = 0; i < lessons.size(); ++i) {
        const Aria2Added& added = handoff.added.at(i);
        // Every outcome other than added counts, including unanswered, where aria2 may still have
        // added the download.
        not_added += added.outcome == Aria2Added::Outcome::added ? 0 : 1;
        write_error_line(console.err, "lesson " + std::to_string(lessons[i].position) + ": " +
                                          lessons[i].download.file_name + ": " + outcome_words(added));
    }
    if (!handoff.status.ok()) {
        write_error_line(console.err, failure_words(target, handoff.status));
    }
    // For example, three lessons with one refused write "1 of 3 lessons not added to aria2" and
    // return 1; one lesson added writes "1 lesson added to aria2 at" and the place.
    if (not_added == 0) {
        write_error_line(console.err, std::to_string(lessons.size()) +
                                          (lessons.size() == 1 ? " lesson" : " lessons") +
                                          " added to aria2 at " + where(target));
    } else {
        write_error_line(console.err, std::to_string(not_added) + " of " + std::to_string(lessons.size()) +
                                          " lessons not added to aria2");
    }
    return not_added;
}

}  // namespace tavrin
