#include "handoff/replacing_file.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/capability.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin {

namespace {

// What ends a run from outside by default; each of them removes a named
// temporary file first. SIGKILL and SIGSTOP cannot be caught: a named
// temporary file is left then, a hidden one that names this program.
constexpr std::array kEndingSignals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE, SIGUSR1,
                                       SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};

// The temporary file's path for the signal handler, which may only read
// plain memory. `pending_temporary` is set after the path is complete.
char pending_path[PATH_MAX];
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
        return;  // mkostemp would not have made a path this long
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

// Signals held back while a finished file is given its names: between the two
// steps it has a temporary one that a signal would leave behind.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &earlier_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &earlier_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t earlier_{};
};

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string in_folder(const std::string& folder, const std::string& name) {
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string system_words(int error_number) {
    // A write that failed earlier may have left no number behind.
    return error_number == 0 ? "could not write" : std::strerror(error_number);
}

// The path a symbolic link at `link` points to, or empty with errno set.
std::string link_target(const std::string& link) {
    std::vector<char> buffer(PATH_MAX);
    const ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size());
    if (length < 0) {
        return {};
    }
    if (static_cast<std::size_t>(length) == buffer.size()) {
        errno = ENAMETOOLONG;
        return {};
    }
    if (length == 0) {
        errno = ENOENT;
        return {};
    }
    std::string target(buffer.data(), static_cast<std::size_t>(length));
    // A relative target is read from the link's own folder.
    return target.front() == '/' ? target : in_folder(folder_of(link), target);
}

// The mode a new file gets: what the umask leaves of 0666. Read before the
// run starts other threads, as the umask can only be read by setting it.
mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// A name for the temporary file in `folder`, most likely one that nothing has
// yet; linkat refuses a name that exists.
std::string temporary_name(const std::string& folder) {
    static constexpr std::string_view kLetters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uint64_t random = 0;
    if (getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        random = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                 static_cast<std::uint64_t>(getpid());
    }
    std::string name = ".tavrin-links-cli.";
    for (int i = 0; i < 8; ++i, random /= kLetters.size()) {
        name += kLetters[random % kLetters.size()];
    }
    return in_folder(folder, name);
}

// Whether this process may act on a file as its owner would, whoever owns it
// (CAP_FOWNER, which root has unless it was taken away).
bool may_act_as_any_owner() {
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> data{};
    if (syscall(SYS_capget, &header, data.data()) != 0) {
        return false;
    }
    return (data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
}

// Why the file `existing` at `target` cannot be replaced by another under its
// name, or empty. In a folder with the sticky bit (/tmp) only the owner of
// the file or of the folder may take a name from a file; being allowed to
// write the file is not enough.
std::string why_not_replaceable(const std::string& target, const struct stat& existing) {
    struct stat folder {};
    if (stat(folder_of(target).c_str(), &folder) != 0) {
        return "cannot look at its folder: " + system_words(errno);
    }
    const uid_t user = geteuid();
    if ((folder.st_mode & S_ISVTX) != 0 && existing.st_uid != user && folder.st_uid != user &&
        !may_act_as_any_owner()) {
        return "cannot replace it: it is another user's file in a folder with the sticky bit, where only "
               "its owner may replace it";
    }
    return {};
}

// How many links are followed before giving up, as the system does.
constexpr int kMaxLinks = 40;

}  // namespace

ReplacingFile::ReplacingFile(std::string path, Temporary temporary) {
    if (path.empty() || path.back() == '/') {
        open_error_ = "a folder, not a file";
        return;
    }
    // What the name leads to. The system follows every link, also those of
    // /proc that name no path (/dev/stdout on a pipe).
    struct stat found {};
    if (stat(path.c_str(), &found) == 0) {
        if (S_ISFIFO(found.st_mode) || S_ISCHR(found.st_mode) || S_ISBLK(found.st_mode)) {
            open_through(path);
            return;
        }
        if (S_ISDIR(found.st_mode)) {
            open_error_ = "a folder, not a file";
            return;
        }
        if (S_ISSOCK(found.st_mode)) {
            open_error_ = "a socket, not a file";
            return;
        }
        if (!S_ISREG(found.st_mode)) {
            open_error_ = "not a file";
            return;
        }
    } else if (errno != ENOENT && errno != ENOTDIR) {
        open_error_ = std::strerror(errno);
        return;
    }
    // A regular file or nothing yet: the name that is replaced is the one the
    // links lead to, so that they stay links.
    target_ = std::move(path);
    for (int links = 0;; ++links) {
        if (lstat(target_.c_str(), &found) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) {
                // Whether its folder takes a file is seen when the temporary
                // file is made.
                open_replacement(target_, nullptr, temporary);
            } else {
                open_error_ = std::strerror(errno);
            }
            return;
        }
        if (!S_ISLNK(found.st_mode)) {
            break;
        }
        if (links == kMaxLinks) {
            open_error_ = std::strerror(ELOOP);
            return;
        }
        std::string next = link_target(target_);
        if (next.empty()) {
            open_error_ = "cannot read the symbolic link: " + system_words(errno);
            return;
        }
        target_ = std::move(next);
    }
    if (!S_ISREG(found.st_mode)) {
        open_error_ = "it changed while it was looked at";
        return;
    }
    open_replacement(target_, &found, temporary);
}

void ReplacingFile::open_replacement(const std::string& target, const struct stat* existing,
                                     Temporary temporary) {
    if (existing != nullptr) {
        // Refused where `>` would refuse it: a read-only file stays as it is
        // (unless the user may write anything, as root may).
        if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            open_error_ = "cannot write to it: " + system_words(errno);
            return;
        }
        // Found now rather than when the records are complete: the run
        // would otherwise fetch every page for nothing.
        if (std::string why = why_not_replaceable(target, *existing); !why.empty()) {
            open_error_ = std::move(why);
            return;
        }
        mode_ = existing->st_mode & 0777;
        keep_owner_ = existing->st_uid != geteuid() || existing->st_gid != getegid();
        owner_ = existing->st_uid;
        group_ = existing->st_gid;
    } else {
        mode_ = new_file_mode();
    }
    const std::string folder = folder_of(target);
    if (temporary == Temporary::unnamed && open_unnamed(folder)) {
        return;
    }
    if (open_error_.empty()) {
        open_named(folder);
    }
}

bool ReplacingFile::open_unnamed(const std::string& folder) {
    const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        // EOPNOTSUPP: a file system without such files; EISDIR: a kernel
        // without them. Any other reason would refuse a named file as well.
        if (errno != EOPNOTSUPP && errno != EISDIR) {
            open_error_ = "cannot create a file in its folder: " + system_words(errno);
        }
        return false;
    }
    // The file is named at the end through /proc; without /proc it could not be.
    struct stat opened {};
    struct stat through_proc {};
    const std::string proc_path = "/proc/self/fd/" + std::to_string(fd);
    if (fstat(fd, &opened) != 0 || stat(proc_path.c_str(), &through_proc) != 0 ||
        opened.st_ino != through_proc.st_ino || opened.st_dev != through_proc.st_dev) {
        close(fd);
        return false;
    }
    stream_ = fdopen(fd, "w");
    if (stream_ == nullptr) {
        open_error_ = system_words(errno);
        close(fd);
        return true;
    }
    kind_ = Kind::unnamed;
    return true;
}

void ReplacingFile::open_named(const std::string& folder) {
    std::string temporary = in_folder(folder, ".tavrin-links-cli.XXXXXX");
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        open_error_ = "cannot create a file in its folder: " + system_words(errno);
        return;
    }
    temporary_path_ = std::move(temporary);
    stream_ = fdopen(fd, "w");
    if (stream_ == nullptr) {
        open_error_ = system_words(errno);
        close(fd);
        unlink(temporary_path_.c_str());
        return;
    }
    kind_ = Kind::named;
    watch_ending_signals(temporary_path_);
}

void ReplacingFile::open_through(const std::string& target) {
    // As `>` opens it, without O_CREAT: if something else stands there by now,
    // the fstat below sees it.
    const int fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    struct stat opened {};
    if (fd < 0 || fstat(fd, &opened) != 0) {
        open_error_ = "cannot write to it: " + system_words(errno);
        if (fd >= 0) {
            close(fd);
        }
        return;
    }
    if (S_ISREG(opened.st_mode)) {
        // Written in place, a longer old file would keep its tail.
        close(fd);
        open_error_ = "it changed while it was opened";
        return;
    }
    stream_ = fdopen(fd, "w");
    if (stream_ == nullptr) {
        open_error_ = system_words(errno);
        close(fd);
        return;
    }
    kind_ = Kind::through;
}

ReplacingFile::~ReplacingFile() {
    if (!committed_) {
        drop();
    }
}

void ReplacingFile::drop() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (kind_ == Kind::named) {
        unlink(temporary_path_.c_str());
        stop_watching_ending_signals();
    }
    kind_ = Kind::none;
}

bool ReplacingFile::commit(std::string& error) {
    errno = 0;
    const bool written = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    if (!written) {
        error = system_words(errno);
        drop();
        return false;
    }
    if (kind_ == Kind::through) {
        const bool closed = std::fclose(stream_) == 0;
        stream_ = nullptr;
        kind_ = Kind::none;
        if (!closed) {
            error = system_words(errno);
            return false;
        }
        committed_ = true;
        return true;
    }
    const int fd = fileno(stream_);
    if (keep_owner_ && fchown(fd, owner_, group_) != 0) {
        // Only root may give a file away; a user may still keep its group.
        [[maybe_unused]] const int ignored = fchown(fd, static_cast<uid_t>(-1), group_);
    }
    // Synced before it takes the name, so that after a crash the name holds
    // the old file or the whole new one.
    if (fchmod(fd, mode_) != 0 || fsync(fd) != 0) {
        error = system_words(errno);
        drop();
        return false;
    }
    if (kind_ == Kind::unnamed) {
        if (!name_unnamed(error)) {
            drop();
            return false;
        }
        std::fclose(stream_);
        stream_ = nullptr;
    } else {
        const bool closed = std::fclose(stream_) == 0;
        stream_ = nullptr;
        if (!closed || std::rename(temporary_path_.c_str(), target_.c_str()) != 0) {
            error = system_words(errno);
            drop();
            return false;
        }
        stop_watching_ending_signals();
    }
    kind_ = Kind::none;
    committed_ = true;
    return true;
}

bool ReplacingFile::name_unnamed(std::string& error) {
    // A file without a name can only be linked to a new name, never over an
    // old one: it gets a temporary name first, then takes the real one. The
    // signals wait meanwhile, so that no temporary name is left behind.
    const std::string proc_path = "/proc/self/fd/" + std::to_string(fileno(stream_));
    const std::string folder = folder_of(target_);
    const SignalsHeld held;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = temporary_name(folder);
        if (linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            error = system_words(errno);
            return false;
        }
        if (std::rename(temporary.c_str(), target_.c_str()) != 0) {
            error = system_words(errno);
            unlink(temporary.c_str());
            return false;
        }
        return true;
    }
    error = std::strerror(EEXIST);
    return false;
}

}  // namespace tavrin
