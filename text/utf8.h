#pragma once
// UTF-8 as the programs read it: well-formed sequences only (no overlong forms, surrogates
// or values past U+10FFFF); anything else is a byte that is not text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace shmup {

// The length of the UTF-8 sequence a lead byte starts, 0 if it cannot start one.
int utf8SequenceLength(unsigned char lead);

// Decodes the code point at `i` and moves `i` past it, or returns -1 and leaves `i` where
// the bytes there are not well-formed UTF-8.
std::int32_t decodeUtf8At(std::string_view bytes, std::size_t& i);

// Appends the UTF-8 form of a code point.
void appendUtf8(std::int32_t codePoint, std::string& out);

// Whether the bytes are well-formed UTF-8.
bool isUtf8(std::string_view bytes);

}  // namespace shmup
