#pragma once
// A file written under a temporary name in its own folder and renamed over
// its real name only when it is complete: a reader of the real name (a
// download manager) sees the old file or the whole new one, never a part.

#include <cstdio>
#include <string>

namespace tavrin {

class ReplacingFile {
public:
    // Creates the temporary file in the folder of `path`, and removes it when
    // the run is ended by a signal. Check `is_open`: it cannot be made when
    // the folder cannot be written or `path` is a folder.
    explicit ReplacingFile(std::string path);

    // Removes the temporary file unless `commit` succeeded; `path` keeps what
    // it had.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool is_open() const { return stream_ != nullptr; }
    // Why the temporary file could not be made.
    const std::string& open_error() const { return open_error_; }
    std::FILE* stream() const { return stream_; }

    // Writes out and syncs what the stream holds, gives the file the
    // permissions a new file gets, and renames it to `path`. False, with the
    // reason in `error`, when any step failed; the temporary file is gone then.
    bool commit(std::string& error);

private:
    void remove_temporary();

    std::string path_;
    std::string temporary_path_;
    std::FILE* stream_ = nullptr;
    unsigned new_file_mode_ = 0;
    std::string open_error_;
    bool committed_ = false;
};

}  // namespace tavrin
