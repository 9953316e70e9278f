/*
 * Makes a temporary file that has no name in its folder and reads and writes it by offset. make
 * tries O_TMPFILE first and falls back to a file made with mkostemp and unlinked at once. append
 * writes at the tracked size_ and read_at reads at any offset; both retry after EINTR and go on
 * after short transfers. A move hands over the descriptor and leaves -1 behind, so only one object
 * closes it.
 */
#include "listing/unnamed_file.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tavrin {

namespace {

std::string reason(int error_number) {
    return std::strerror(error_number);
}

// A file made with a name and unlinked at once, for a file system without
// O_TMPFILE; -1 with errno set when it cannot be made.
int named_then_unlinked(const std::string& folder) {
    std::string path = folder + "/tavrin-lessons-XXXXXX";
    // mkostemp fills in the XXXXXX of path in place, hence path.data().
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0) {
        // Unlinked only once made; the open descriptor keeps the file alive until it is closed.
        unlink(path.c_str());
    }
    return fd;
}

}  // namespace

std::string temporary_folder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? std::string(folder) : std::string("/tmp");
}

std::optional<UnnamedFile> UnnamedFile::make(const std::string& folder, std::string& error) {
    int fd = -1;
#ifdef O_TMPFILE
    // O_EXCL: the file can never be given a name later.
    fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    // These are the errors open gives where O_TMPFILE is not supported; any other error, such as a
    // missing folder, is reported as it is.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        fd = named_then_unlinked(folder);
    }
#else
    fd = named_then_unlinked(folder);
#endif
    if (fd < 0) {
        // errno still holds the error of the failed open or mkostemp, since unlink runs only on
        // success.
        error = reason(errno);
        return std::nullopt;
    }
    return UnnamedFile(fd);
}

UnnamedFile::UnnamedFile(UnnamedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

UnnamedFile& UnnamedFile::operator=(UnnamedFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

UnnamedFile::~UnnamedFile() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool UnnamedFile::append(std::string_view bytes, std::string& error) {
    while (!bytes.empty()) {
        // pwrite at size_ does not use the descriptor's offset, so each append lands after the
        // bytes counted so far.
        const ssize_t written = pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(size_));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = reason(errno);
            return false;
        }
        // A write of no bytes would loop for ever; it is reported as a full disk.
        if (written == 0) {
            error = reason(ENOSPC);
            return false;
        }
        // If 10 bytes are asked and 6 are written, size_ grows by 6 and the next pass writes the
        // other 4 at the new end.
        size_ += static_cast<std::uint64_t>(written);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool UnnamedFile::read_at(std::uint64_t offset, std::size_t size, char* out, std::string& error) const {
    while (size > 0) {
        const ssize_t got = pread(fd_, out, size, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = reason(errno);
            return false;
        }
        // pread gives 0 at the end of the file, before all size bytes were read.
        if (got == 0) {
            error = "the file ended early";
            return false;
        }
        offset += static_cast<std::uint64_t>(got);
        out += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace tavrin
