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
//
// One call reads at most kMaxStepBytes bytes (and the LF of a CR LF), whatever they hold:
// an item that runs on further, blanks before it included, is read over as many calls as
// it needs, each handing out nothing until the last. A UTF-8 byte-order mark at the start
// of the stream marks its encoding and belongs to no item.

#include <cstddef>
#include <istream>
#include <optional>
#include <string>

namespace shmup {

class ItemReader {
public:
    static constexpr std::size_t kMaxItemBytes = 4096;
    static constexpr std::size_t kMaxStepBytes = 64 * 1024;

    explicit ItemReader(std::istream& in) : in_(in) {}
    // At the end once every byte has been consumed and no item is partly read.
    bool atEnd();
    // The next item, or nothing yet when kMaxStepBytes were read before its end.
    std::optional<std::string> next();

private:
    // Where the reader is within the item being read.
    enum class Part { None, Blanks, Plain, Quoted, AfterQuote };

    int get();
    int peek();
    template <typename Read>
    int fromBuffer(Read read);
    void skipByteOrderMark();
    void keep(int c);
    std::string finish(int delimiter);
    std::istream& in_;
    bool started_ = false;
    Part part_ = Part::None;
    std::string raw_;
    bool truncated_ = false;
};

// The upper-case form of a UTF-8 item, as the echo shows it: ASCII and the Latin-1
// letters are raised, everything else is kept.
std::string upperCase(const std::string& utf8);

}  // namespace shmup
