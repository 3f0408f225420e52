// Text from outside written so that a message shows all of it and nothing acts on the terminal.

#include "printable.h"

#include "utf8.h"

namespace shmup {

namespace {

struct Range {
    char32_t first, last;
};

// Controls, and the format characters and fillers that draw nothing of their own.
constexpr Range kInvisible[] = {
    {0x0000, 0x001F},    // C0 controls, tab and line ends included
    {0x007F, 0x009F},    // DEL and the C1 controls
    {0x00AD, 0x00AD},    // soft hyphen
    {0x034F, 0x034F},    // combining grapheme joiner
    {0x061C, 0x061C},    // Arabic letter mark
    {0x115F, 0x1160},    // Hangul fillers
    {0x17B4, 0x17B5},    // Khmer inherent vowels
    {0x180B, 0x180F},    // Mongolian variation selectors and vowel separator
    {0x200B, 0x200F},    // zero-width space, non-joiner, joiner; left-to-right, right-to-left marks
    {0x2028, 0x202E},    // line and paragraph separators; bidirectional embeddings and overrides
    {0x2060, 0x206F},    // word joiner, invisible operators, bidirectional isolates
    {0x3164, 0x3164},    // Hangul filler
    {0xFE00, 0xFE0F},    // variation selectors
    {0xFEFF, 0xFEFF},    // byte-order mark, zero-width no-break space
    {0xFFA0, 0xFFA0},    // halfwidth Hangul filler
    {0xFFF0, 0xFFFB},    // interlinear annotation controls
    {0x1D173, 0x1D17A},  // musical formatting
    {0xE0000, 0xE0FFF},  // tags and variation selectors supplement
};

void appendEscaped(std::string_view bytes, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
}

}  // namespace

bool isInvisible(char32_t codePoint) {
    for (const Range& r : kInvisible) {
        if (codePoint >= r.first && codePoint <= r.last)
            return true;
    }
    return false;
}

std::string printable(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t start = i;
        const std::int32_t cp = decodeUtf8At(bytes, i);
        if (cp < 0) {
            appendEscaped(bytes.substr(i++, 1), out);
            continue;
        }
        const std::string_view character = bytes.substr(start, i - start);
        if (isInvisible(static_cast<char32_t>(cp)))
            appendEscaped(character, out);
        else
            out += character;
    }
    return out;
}

}  // namespace shmup
