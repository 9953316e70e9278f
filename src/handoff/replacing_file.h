#pragma once
// The file that `--output FILE` names, written as the user meant it.
//
// A regular file (or a name that does not exist yet) is replaced whole: the
// records go to a temporary file in its folder, which takes the name only
// when it is complete, so a reader of the name (a download manager) sees the
// old file or the whole new one, never a part, and a run that ends early
// leaves the old file as it was. A symbolic link is followed, and the file it
// points to is replaced the same way in its own folder; the link stays. A
// FIFO or a device (/dev/null, a terminal) is written straight through, as
// the shell's `>` writes it. A folder or a socket is refused.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <string>

namespace tavrin {

class ReplacingFile {
public:
    // How the temporary file of a replaced file is made.
    enum class Temporary {
        // Without a name (O_TMPFILE), named only at the end: whatever ends
        // the run, even a signal that cannot be caught, leaves nothing
        // behind. Where the file system cannot make one: as `named`.
        unnamed,
        // A hidden name beside the file; the signals that end a run remove it
        // first, but SIGKILL and SIGSTOP cannot be caught.
        named,
    };

    // Looks at what stands at `path` and opens what the records go to. Check
    // `is_open`: FILE may be refused (a folder, a file the user may not write
    // or may not replace, a folder where no file can be made) before any page
    // is fetched. A FIFO
    // is opened here, and like `>` waits for its reader.
    explicit ReplacingFile(std::string path, Temporary temporary = Temporary::unnamed);

    // Drops the temporary file unless `commit` succeeded; FILE keeps what it
    // had.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool is_open() const { return stream_ != nullptr; }
    // The replaced file gets mode 0600 instead of the permissions it had:
    // for a list that holds the user's cookies, which no one else may read.
    void make_private() { mode_ = 0600; }
    // Why FILE was refused.
    const std::string& open_error() const { return open_error_; }
    std::FILE* stream() const { return stream_; }
    // Whether the records go straight to FILE as they are written (a FIFO or
    // a device): then a run that ends early has written a part, as to
    // standard output.
    bool writes_through() const { return kind_ == Kind::through; }

    // Writes out what the stream holds. A replaced file is synced, given the
    // permissions of the file it replaces (or those a new file gets) and
    // renamed to its name. False, with the reason in `error`, when any step
    // failed; FILE then keeps what it had, unless it is written through.
    bool commit(std::string& error);

private:
    enum class Kind { none, unnamed, named, through };

    void open_replacement(const std::string& target, const struct stat* existing, Temporary temporary);
    bool open_unnamed(const std::string& folder);
    void open_named(const std::string& folder);
    void open_through(const std::string& target);
    bool name_unnamed(std::string& error);
    void drop();

    std::string target_;  // the file that is replaced or written: `path`, or where its links lead
    Kind kind_ = Kind::none;
    std::FILE* stream_ = nullptr;
    std::string temporary_path_;  // a named temporary file
    mode_t mode_ = 0;             // the permissions the replaced file gets
    bool keep_owner_ = false;     // the file replaced had another owner or group
    uid_t owner_ = 0;
    gid_t group_ = 0;
    std::string open_error_;
    bool committed_ = false;
};

}  // namespace tavrin
