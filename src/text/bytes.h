#pragma once
// Texts and bytes.
//
// Every text of the program is UTF-8, held in std::string and read through
// std::string_view: a page once decoded, a widget's text once read, an
// argument, a message. Anything that is not such a text has a type of its
// own, so that it cannot pass for one unnoticed:
//   - Bytes: bytes whose encoding nothing has decided yet, such as a page
//     body as it came over the wire. They become text only through a decoder
//     (text/page_text.h).
//   - Gb18030: a text in GB18030, the form a URL takes on the wire
//     (text/gb18030.h).

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace tavrin {

class Bytes {
public:
    Bytes() = default;
    explicit Bytes(std::string data) : data_(std::move(data)) {}

    std::size_t size() const { return data_.size(); }
    // The storage held, which may be more than the bytes.
    std::size_t capacity() const { return data_.capacity(); }
    bool empty() const { return data_.empty(); }
    // The bytes themselves, for a decoder or a search that works on bytes.
    std::string_view view() const { return data_; }
    // Keeps the first `count` bytes.
    void truncate(std::size_t count) {
        if (count < data_.size()) {
            data_.resize(count);
        }
    }
    // Gives the memory under the first `count` bytes back to the system, for
    // a reader that has read them and never will again: they read as zeros
    // afterwards. Only whole memory pages go, so a small count may free
    // nothing.
    void forget_front(std::size_t count);
    // Hands the storage on without a copy: to a decoder that found the bytes
    // to be valid UTF-8 already.
    std::string take() && { return std::move(data_); }

private:
    std::string data_;
};

// A large buffer (a page body, a page's text) is written once, page after
// page, and every fresh page of memory costs a fault: 25 MB take about 6,000
// faults in pages of 4 KiB, which were the greater part of reading a large
// page. This asks for huge pages under the buffer's whole capacity, where the
// system grants them, and with `fill_expected` maps it in one call, for a
// buffer that will be filled. The advice only changes how the memory is
// mapped, never what it holds; buffers below 2 MiB are left alone.
void advise_large_buffer(std::string& buffer, bool fill_expected);

}  // namespace tavrin
