// The script's items: delimited by commas and line ends, quoted or not, in any encoding.

#include "item_reader.h"

#include <cstdint>

#include "utf8.h"

namespace shmup {

namespace {

bool isBlank(int c) {
    return c == ' ' || c == '\t';
}
bool isDelimiter(int c) {
    return c == ',' || c == '\r' || c == '\n';
}

// Items are kept as UTF-8; bytes that are not are taken as Latin-1, where every byte is a
// character.
std::string toUtf8(std::string raw) {
    if (isUtf8(raw))
        return raw;
    std::string out;
    out.reserve(raw.size() * 2);
    for (unsigned char c : raw) appendUtf8(c, out);
    return out;
}

// A cut item may end in the middle of a character; drop that partial character.
void dropPartialCharacter(std::string& s) {
    std::size_t start = s.size();
    while (start > 0 && s.size() - start < 4 &&
           (static_cast<unsigned char>(s[start - 1]) & 0xC0) == 0x80) {
        --start;
    }
    if (start == 0)
        return;
    const int n = utf8SequenceLength(static_cast<unsigned char>(s[start - 1]));
    if (n > 1 && start - 1 + static_cast<std::size_t>(n) > s.size())
        s.resize(start - 1);
}

}  // namespace

// Straight from the stream's buffer: a step may take 64 KiB a byte at a time, and the
// stream's own get() costs several times as much per byte. The stream's state is kept as
// its get() would keep it.
int ItemReader::get() {
    return fromBuffer([](std::streambuf& b) { return b.sbumpc(); });
}
int ItemReader::peek() {
    return fromBuffer([](std::streambuf& b) { return b.sgetc(); });
}

template <typename Read>
int ItemReader::fromBuffer(Read read) {
    constexpr int kEof = std::char_traits<char>::eof();
    std::streambuf* buffer = in_.rdbuf();
    if (buffer == nullptr || !in_.good()) {
        in_.setstate(std::ios::eofbit);
        return kEof;
    }
    try {
        const int c = read(*buffer);
        if (c == kEof)
            in_.setstate(std::ios::eofbit);
        return c;
    } catch (...) {
        // A file that cannot be read any further, as the stream itself reports it.
        in_.setstate(std::ios::badbit);
        return kEof;
    }
}

// Runs once, before the first byte is read for an item.
void ItemReader::skipByteOrderMark() {
    if (started_)
        return;
    started_ = true;
    static constexpr unsigned char kMark[] = {0xEF, 0xBB, 0xBF};
    for (const unsigned char m : kMark) {
        if (peek() != m)
            break;
        get();
        // A partial mark is the start of the first item, as it was.
        raw_ += static_cast<char>(m);
    }
    if (raw_.size() == sizeof kMark) {
        raw_.clear();
    } else if (!raw_.empty()) {
        part_ = Part::Plain;
    }
}

bool ItemReader::atEnd() {
    skipByteOrderMark();
    return part_ == Part::None && peek() == std::char_traits<char>::eof();
}

void ItemReader::keep(int c) {
    if (raw_.size() < kMaxItemBytes) {
        raw_ += static_cast<char>(c);
    } else {
        truncated_ = true;
    }
}

std::string ItemReader::finish(int delimiter) {
    // A CR may stand alone or begin a CR LF pair; either way it is one line end.
    if (delimiter == '\r' && peek() == '\n')
        get();
    if (part_ == Part::Plain) {
        while (!raw_.empty() && isBlank(static_cast<unsigned char>(raw_.back()))) raw_.pop_back();
    }
    if (truncated_)
        dropPartialCharacter(raw_);
    part_ = Part::None;
    truncated_ = false;
    std::string item = toUtf8(std::move(raw_));
    raw_.clear();
    return item;
}

std::optional<std::string> ItemReader::next() {
    constexpr int kEof = std::char_traits<char>::eof();
    skipByteOrderMark();
    for (std::size_t budget = kMaxStepBytes; budget > 0; --budget) {
        const bool beforeItem = part_ == Part::None || part_ == Part::Blanks;
        if (beforeItem && isBlank(peek())) {
            get();
            part_ = Part::Blanks;
            continue;
        }
        const int c = get();
        switch (part_) {
            case Part::None:
            case Part::Blanks:
                if (c == '"') {
                    part_ = Part::Quoted;
                    break;
                }
                part_ = Part::Plain;
                [[fallthrough]];
            case Part::Plain:
                if (c == kEof || isDelimiter(c))
                    return finish(c);
                keep(c);
                break;
            case Part::Quoted:
                if (c == kEof)
                    return finish(c);
                if (c == '"') {
                    part_ = Part::AfterQuote;
                } else {
                    keep(c);
                }
                break;
            case Part::AfterQuote:
                // Whatever follows the closing quote belongs to no item.
                if (c == kEof || isDelimiter(c))
                    return finish(c);
                break;
        }
    }
    return std::nullopt;
}

std::string upperCase(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        std::int32_t cp = decodeUtf8At(utf8, i);
        if (cp < 0) {
            // Not produced by the reader; keep such bytes as they are.
            out += utf8[i++];
            continue;
        }
        if ((cp >= 'a' && cp <= 'z') || (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7))
            cp -= 0x20;
        appendUtf8(cp, out);
    }
    return out;
}

}  // namespace shmup
