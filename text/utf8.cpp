// UTF-8: well-formed sequences decoded and encoded.

#include "utf8.h"

namespace shmup {

// A sequence's lead byte fixes its length; decoding then checks the continuation bytes and the
// resulting value, and moves the index only once everything has passed. The whole-string check
// repeats that decoding until the end or the first failure, so an empty string passes. Encoding
// picks its length from the value alone and rejects nothing, so callers must pass a valid code
// point.
int utf8SequenceLength(unsigned char c) {
    if (c < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of values below
    // 0x80.
    if (c >= 0xC2 && c <= 0xDF)
        return 2;
    if (c >= 0xE0 && c <= 0xEF)
        return 3;
    if (c >= 0xF0 && c <= 0xF4)
        return 4;
    return 0;
}

std::int32_t decodeUtf8At(std::string_view s, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const int n = utf8SequenceLength(lead);
    if (n == 0 || i + static_cast<std::size_t>(n) > s.size())
        return -1;
    if (n == 1) {
        ++i;
        return lead;
    }
    // Keeps the lead byte's payload bits: for n = 3 the mask is 0x7F >> 3 = 0x0F.
    std::int32_t cp = lead & (0x7F >> n);
    for (int j = 1; j < n; ++j) {
        const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(j)]);
        if ((c & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Indexed by length: E0 80 80 decodes to 0, below 0x800, so it is refused as overlong.
    static constexpr std::int32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    i += static_cast<std::size_t>(n);
    return cp;
}

void appendUtf8(std::int32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        if (decodeUtf8At(bytes, i) < 0)
            return false;
    }
    return true;
}

}  // namespace shmup
