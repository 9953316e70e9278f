#pragma once
// A temporary file without a name: nothing is left behind in its folder,
// whatever way the program ends.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

// The folder for temporary files: $TMPDIR when it is set and not empty, else
// /tmp.
std::string temporary_folder();

class UnnamedFile {
public:
    // Made in `folder` for reading and writing by this process alone
    // (O_TMPFILE; where the file system lacks it, a file made and unlinked at
    // once). Empty, with the reason in `error`, when it cannot be made.
    static std::optional<UnnamedFile> make(const std::string& folder, std::string& error);

    UnnamedFile(UnnamedFile&& other) noexcept;
    UnnamedFile& operator=(UnnamedFile&& other) noexcept;
    UnnamedFile(const UnnamedFile&) = delete;
    UnnamedFile& operator=(const UnnamedFile&) = delete;
    ~UnnamedFile();

    // Writes `bytes` after what was written before. False, with the reason
    // in `error`, when not all of them could be written (a full disk, a
    // size limit): what was written of them is not to be counted on.
    bool append(std::string_view bytes, std::string& error);
    // Reads `size` bytes from `offset` into `out`. False, with the reason in
    // `error`, when they cannot all be read.
    bool read_at(std::uint64_t offset, std::size_t size, char* out, std::string& error) const;
    std::uint64_t size() const { return size_; }

private:
    explicit UnnamedFile(int fd) : fd_(fd) {}

    int fd_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace tavrin
