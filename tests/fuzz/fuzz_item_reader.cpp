// Feeds any bytes to the script reader: it must end, read no more than a step's worth of
// bytes per call, keep items within their bound, hand out only UTF-8, and upper-case them
// without trouble.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "item_reader.h"
#include "utf8.h"

namespace {
// Where the reader is in the stream; the whole stream once it has hit the end.
std::size_t positionOf(std::istringstream& in, std::size_t size) {
    return in.eof() ? size : static_cast<std::size_t>(in.tellg());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte says how often the rest is repeated, so that inputs within the
    // fuzzer's length limit still run on for several steps without a delimiter.
    const std::string unit(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string text;
    for (int n = 1 + data[0] % 16; n > 0; --n) text += unit;
    size = text.size();
    std::istringstream in(text);
    shmup::ItemReader reader(in);
    std::size_t calls = 0;
    std::size_t before = 0;
    while (!reader.atEnd()) {
        // The first call may also take the 3-byte byte-order mark that atEnd() skipped.
        const std::size_t bound = shmup::ItemReader::kMaxStepBytes + 1 + (calls == 0 ? 3 : 0);
        const std::optional<std::string> item = reader.next();
        const std::size_t after = positionOf(in, size);
        if (after - before > bound)
            std::abort();
        before = after;
        if (item) {
            // Latin-1 read as UTF-8 at most doubles an item.
            if (item->size() > 2 * shmup::ItemReader::kMaxItemBytes)
                std::abort();
            if (!shmup::isUtf8(*item) || !shmup::isUtf8(shmup::upperCase(*item)))
                std::abort();
        }
        // Every call consumes a byte, but for the one that finds the end of a cut-off item.
        if (++calls > size + 1)
            std::abort();
    }
    return 0;
}
