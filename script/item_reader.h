#pragma once
// Reads the demo script's items, one at a time, from a stream of bytes.
//
// An item ends at a comma or at a line end (CR LF, LF or CR alone); the delimiter is
// consumed with it. Blanks (spaces and tabs) before an item are skipped, and so are
// blanks at its end. An item that starts with a double quote runs to the next double
// quote, commas and blanks included, and whatever follows the closing quote up to the
// delimiter is dropped. An empty line, or nothing between two commas, is an empty item.
// The reader is at its end once every byte has been consumed, so a final line end leaves
// nothing more to read.
//
// Bytes are read as they come: an item that is valid UTF-8 is kept as it is; any other
// item is read as Latin-1 and converted to UTF-8. An item longer than kMaxItemBytes keeps
// its first kMaxItemBytes bytes; the rest, up to the delimiter, is skipped.

#include <cstddef>
#include <istream>
#include <string>

namespace shmup {

class ItemReader {
public:
    static constexpr std::size_t kMaxItemBytes = 4096;

    explicit ItemReader(std::istream& in) : in_(in) {}
    bool atEnd();
    std::string next();

private:
    int get();
    int peek();
    void consumeLineEndAfterCr();
    std::istream& in_;
};

// The upper-case form of a UTF-8 item, as the echo shows it: ASCII and the Latin-1
// letters are raised, everything else is kept.
std::string upperCase(const std::string& utf8);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool isUtf8(const std::string& bytes);

}  // namespace shmup
