// Feeds any bytes to the script reader: it must end, keep items within their bound, hand
// out only UTF-8, and upper-case them without trouble.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "item_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    shmup::ItemReader reader(in);
    std::size_t items = 0;
    while (!reader.atEnd()) {
        const std::string item = reader.next();
        // Latin-1 read as UTF-8 at most doubles an item.
        if (item.size() > 2 * shmup::ItemReader::kMaxItemBytes) std::abort();
        if (!shmup::isUtf8(item) || !shmup::isUtf8(shmup::upperCase(item))) std::abort();
        if (++items > size) std::abort();  // every item consumes at least one byte
    }
    return 0;
}
