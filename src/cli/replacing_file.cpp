#include "cli/replacing_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tavrin {

namespace {

// What ends a run from outside; each of them removes the temporary file
// first. SIGKILL cannot be caught: its leftover is a hidden file that names
// this program, never the real name.
constexpr std::array kEndingSignals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};

// The temporary file's path for the signal handler, which may only read
// plain memory. `pending_temporary` is set after the path is complete.
char pending_path[4096];
volatile sig_atomic_t pending_temporary = 0;
std::array<struct sigaction, kEndingSignals.size()> earlier_actions;
std::array<bool, kEndingSignals.size()> handler_installed{};

extern "C" void remove_temporary_and_end(int signal_number) {
    if (pending_temporary != 0) {
        unlink(pending_path);
    }
    // The action is the default again (SA_RESETHAND), so this ends the run as
    // the signal would have.
    raise(signal_number);
}

void watch_ending_signals(const std::string& temporary_path) {
    if (temporary_path.size() >= sizeof pending_path) {
        return;  // mkstemp would not have made a path this long
    }
    std::memcpy(pending_path, temporary_path.c_str(), temporary_path.size() + 1);
    pending_temporary = 1;
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        struct sigaction current {};
        sigaction(kEndingSignals[i], nullptr, &current);
        // A signal the caller chose to ignore (nohup, a background job) stays
        // ignored.
        handler_installed[i] = current.sa_handler != SIG_IGN;
        if (handler_installed[i]) {
            struct sigaction action {};
            action.sa_handler = remove_temporary_and_end;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESETHAND;
            sigaction(kEndingSignals[i], &action, &earlier_actions[i]);
        }
    }
}

void stop_watching_ending_signals() {
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        if (handler_installed[i]) {
            sigaction(kEndingSignals[i], &earlier_actions[i], nullptr);
            handler_installed[i] = false;
        }
    }
    pending_temporary = 0;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string system_words(int error_number) {
    // A write that failed earlier may have left no number behind.
    return error_number == 0 ? "could not write" : std::strerror(error_number);
}

}  // namespace

ReplacingFile::ReplacingFile(std::string path) : path_(std::move(path)) {
    struct stat existing {};
    if (path_.empty() || path_.back() == '/' ||
        (stat(path_.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))) {
        open_error_ = "a folder, not a file";
        return;
    }
    std::string temporary = folder_of(path_);
    if (temporary.back() != '/') {
        temporary += '/';
    }
    temporary += ".tavrin-links-cli.XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        open_error_ = "cannot create a file in its folder: " + system_words(errno);
        return;
    }
    temporary_path_.assign(name.data());
    stream_ = fdopen(fd, "w");
    if (stream_ == nullptr) {
        open_error_ = system_words(errno);
        close(fd);
        unlink(temporary_path_.c_str());
        return;
    }
    // mkostemp makes the file for its owner alone; the real file gets what any
    // new file gets. Read here, before the run starts other threads.
    const mode_t mask = umask(0);
    umask(mask);
    new_file_mode_ = static_cast<unsigned>(0666 & ~mask);
    watch_ending_signals(temporary_path_);
}

ReplacingFile::~ReplacingFile() {
    if (stream_ != nullptr && !committed_) {
        remove_temporary();
    }
}

void ReplacingFile::remove_temporary() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    unlink(temporary_path_.c_str());
    stop_watching_ending_signals();
}

bool ReplacingFile::commit(std::string& error) {
    errno = 0;
    const bool written = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    const int write_errno = errno;
    // Synced before the rename, so that after a crash the name holds the
    // old file or the whole new one.
    if (!written || fchmod(fileno(stream_), static_cast<mode_t>(new_file_mode_)) != 0 ||
        fsync(fileno(stream_)) != 0) {
        error = system_words(written ? errno : write_errno);
        remove_temporary();
        return false;
    }
    const int closed = std::fclose(stream_);
    stream_ = nullptr;
    if (closed != 0 || std::rename(temporary_path_.c_str(), path_.c_str()) != 0) {
        error = system_words(errno);
        remove_temporary();
        return false;
    }
    committed_ = true;
    stop_watching_ending_signals();
    return true;
}

}  // namespace tavrin
