#include "text/piece_decoder.h"

#include "text/gb18030_decoder.h"

namespace tavrin {

namespace {

// Bytes a UTF-8 sequence begun by `lead` takes, and the range its second
// byte must fall in; 0 when `lead` begins none.
struct Utf8Lead {
    std::size_t length = 0;
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
};

Utf8Lead utf8_lead(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {2};
    }
    if (lead == 0xE0) {
        return {3, 0xA0, 0xBF};
    }
    if (lead == 0xED) {
        return {3, 0x80, 0x9F};
    }
    if (lead >= 0xE1 && lead <= 0xEF) {
        return {3};
    }
    if (lead == 0xF0) {
        return {4, 0x90, 0xBF};
    }
    if (lead >= 0xF1 && lead <= 0xF3) {
        return {4};
    }
    if (lead == 0xF4) {
        return {4, 0x80, 0x8F};
    }
    return {};
}

bool is_continuation(unsigned char byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

// The bytes at the end of `bytes` that begin a UTF-8 character and do not
// finish it. A lead byte is never taken into the sequence before it, so the
// decoder stands where it started when it reaches one.
std::size_t utf8_unfinished_tail(std::string_view bytes) {
    for (std::size_t from_end = 1; from_end <= 3 && from_end <= bytes.size(); ++from_end) {
        const std::size_t at = bytes.size() - from_end;
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (is_continuation(byte)) {
            continue;
        }
        const Utf8Lead lead = utf8_lead(byte);
        if (lead.length <= from_end) {
            return 0;
        }
        if (from_end >= 2) {
            const auto second = static_cast<unsigned char>(bytes[at + 1]);
            if (second < lead.second_low || second > lead.second_high) {
                return 0;
            }
        }
        return from_end;
    }
    return 0;
}

// After such a byte the GB18030 decoder stands where it started: an ASCII
// byte but a digit either ends the pair it is the second byte of or is read
// again alone, and FF is never part of a character.
bool gb18030_restarts_after(unsigned char byte) {
    return (byte < 0x80 && (byte < '0' || byte > '9')) || byte == 0xFF;
}

// The same for GB18030, whose lead bytes may also be second bytes: the
// decoder's own rule walks from the last byte after which it stands where it
// started (usually a few bytes before the end).
std::size_t gb18030_unfinished_tail(std::string_view bytes) {
    std::size_t at = bytes.size();
    while (at > 0 && !gb18030_restarts_after(static_cast<unsigned char>(bytes[at - 1]))) {
        --at;
    }
    while (at < bytes.size()) {
        const Gb18030Sequence sequence = gb18030_sequence(bytes.substr(at));
        if (sequence.kind == Gb18030Sequence::Kind::unfinished) {
            return bytes.size() - at;
        }
        at += sequence.length;
    }
    return 0;
}

void add(Replaced& total, const Replaced& more) {
    total.sequences += more.sequences;
    total.bytes += more.bytes;
}

}  // namespace

std::size_t PieceDecoder::unfinished_tail(std::string_view bytes) const {
    return encoding_ == PieceEncoding::gb18030 ? gb18030_unfinished_tail(bytes) : utf8_unfinished_tail(bytes);
}

Replaced PieceDecoder::decode(std::string_view bytes, std::string* out, bool cut_at_end) const {
    return encoding_ == PieceEncoding::gb18030 ? append_gb18030_lossy(bytes, out, cut_at_end)
                                               : append_utf8_lossy(bytes, out, cut_at_end);
}

void PieceDecoder::feed(std::string_view bytes, std::string* out) {
    if (bytes.empty()) {
        return;
    }
    std::string_view piece = bytes;
    if (!waiting_.empty()) {
        joined_.assign(waiting_);
        joined_.append(bytes);
        piece = joined_;
    }
    const std::size_t tail = unfinished_tail(piece);
    add(replaced_, decode(piece.substr(0, piece.size() - tail), out, false));
    // `piece` may be `joined_`, never `waiting_`: assigning from it is safe.
    waiting_.assign(piece.substr(piece.size() - tail));
}

Replaced PieceDecoder::replaced(bool cut_at_end) const {
    Replaced total = replaced_;
    add(total, decode(waiting_, nullptr, cut_at_end));
    return total;
}

Replaced PieceDecoder::finish(bool cut_at_end, std::string* out) {
    add(replaced_, decode(waiting_, out, cut_at_end));
    waiting_.clear();
    return replaced_;
}

}  // namespace tavrin
