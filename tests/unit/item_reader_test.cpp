// Reading the script's items: delimiters, line ends, blanks, quotes and odd bytes.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "case_name.h"
#include "item_reader.h"

namespace shmup::testing {
namespace {

// Gathers the items of a whole text. The loop runs on atEnd and not on the result of next, since a
// call may come back without an item while there is more to read.
std::vector<std::string> itemsOf(const std::string& text) {
    std::istringstream in(text);
    ItemReader reader(in);
    std::vector<std::string> items;
    while (!reader.atEnd()) {
        // No item and an empty item differ: an empty string is a real item and is kept.
        if (std::optional<std::string> item = reader.next())
            items.push_back(std::move(*item));
    }
    return items;
}

using Items = std::vector<std::string>;

// text is a std::string, so that a row can hold NUL bytes; such a row must give the length, or the
// literal would end at the first NUL.
struct ReaderCase {
    const char* name;
    std::string text;
    Items items;
};

// Blanks alone make one empty item, but an empty file or a lone byte order mark makes none. Bytes
// that aren't UTF-8 are taken as Latin-1, so E9 comes out as C3 A9. Some literals are split
// because the "f" of "fire" would otherwise be read as part of the hex escape before it.
const ReaderCase kTexts[] = {
    {"commasAndCrLf", "fire,left\r\nright\r\n", {"fire", "left", "right"}},
    {"lfOnly", "fire\nleft\n", {"fire", "left"}},
    {"crOnly", "fire\rleft\r", {"fire", "left"}},
    {"noFinalLineEnd", "left,fire", {"left", "fire"}},
    {"blanksAroundItems", "  fire ,\tleft  \r\n right", {"fire", "left", "right"}},
    {"capitalsKept", "Fire,FIRE,fIrE", {"Fire", "FIRE", "fIrE"}},
    {"emptyBetweenCommas", "fire,,left", {"fire", "", "left"}},
    {"emptyLine", "fire\n\nleft", {"fire", "", "left"}},
    {"commaBeforeLineEnd", "fire,\nleft", {"fire", "", "left"}},
    {"quotedKeepsCommasAndBlanks", "\" fi,re \" dropped,left", {" fi,re ", "left"}},
    {"unclosedQuoteRunsToTheEnd", "\"fire,left", {"fire,left"}},
    {"emptyFile", "", {}},
    {"blanksOnly", "   ", {""}},
    {"latin1Bytes", "f\xe9u,\xff", {"f\xc3\xa9u", "\xc3\xbf"}},
    {"utf8Kept", "f\xc3\xbcr", {"f\xc3\xbcr"}},
    {"nulAndControlBytes", std::string("a\0b\x01", 4) + ",c", {std::string("a\0b\x01", 4), "c"}},
    {"byteOrderMarkSkipped",
     "\xef\xbb\xbf"
     "fire,left",
     {"fire", "left"}},
    {"byteOrderMarkBeforeQuote", "\xef\xbb\xbf\"fire\"", {"fire"}},
    {"byteOrderMarkAlone", "\xef\xbb\xbf", {}},
    {"byteOrderMarkOnlyAtTheStart",
     "fire,\xef\xbb\xbf"
     "left",
     {"fire",
      "\xef\xbb\xbf"
      "left"}},
    {"partialMarkIsText",
     "\xef\xbb"
     "x,fire",
     {"\xc3\xaf\xc2\xbb"
      "x",
      "fire"}},
};

class Reader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(Reader, SplitsItems) {
    EXPECT_EQ(itemsOf(GetParam().text), GetParam().items);
}

INSTANTIATE_TEST_SUITE_P(Texts, Reader, ::testing::ValuesIn(kTexts), CaseName());

TEST(Reader, CutsAVeryLongItemAndGoesOnWithTheNext) {
    // The part beyond the limit is read and dropped up to the comma, so "fire" follows as an item
    // of its own.
    const std::string longItem(100000, 'x');
    EXPECT_EQ(itemsOf(longItem + ",fire"),
              (Items{std::string(ItemReader::kMaxItemBytes, 'x'), "fire"}));
    // A cut through a two-byte character drops its first half rather than leave a stray byte.
    const std::string accents =
        std::string(ItemReader::kMaxItemBytes - 1, 'a') + "\xc3\xa9\xc3\xa9";
    // The limit falls between C3 and A9 of the first accented letter, so the item ends one byte
    // short of it.
    EXPECT_EQ(itemsOf(accents), (Items{std::string(ItemReader::kMaxItemBytes - 1, 'a')}));
}

// However the bytes run on without a delimiter, one call reads at most a step's worth of
// them (and the LF of a CR LF); an item that fits in a step comes in one call, as ever.
TEST(Reader, ReadsAtMostOneStepPerCall) {
    constexpr std::size_t kStep = ItemReader::kMaxStepBytes;
    // What is left of any item longer than the limit.
    const std::string cut(ItemReader::kMaxItemBytes, 'x');
    // calls counts the calls of next, with those that give no item. For longLine, five calls use
    // up the 5 * kStep bytes, the sixth meets the line end and gives the cut item, and the seventh
    // gives "fire". A finished item also ends its call, so emptyLines needs one call per line.
    struct Case {
        const char* name;
        std::string text;
        Items items;
        std::size_t calls;
    } cases[] = {
        {"fitsInOneStep", std::string(kStep - 2, 'x') + "\r\nfire", {cut, "fire"}, 2},
        {"oneByteOver", std::string(kStep, 'x') + "\nfire", {cut, "fire"}, 3},
        {"longLine", std::string(5 * kStep, 'x') + "\nfire", {cut, "fire"}, 7},
        {"nulBytes",
         std::string(3 * kStep, '\0') + ",fire",
         {std::string(cut.size(), '\0'), "fire"},
         5},
        {"blanksBeforeAnItem", std::string(3 * kStep, ' ') + "fire", {"fire"}, 4},
        {"blanksAfterAnItem", "fire" + std::string(3 * kStep, '\t') + ",left", {"fire", "left"}, 5},
        {"longQuotedItem",
         std::string("\"").append(2 * kStep, ',').append("\""),
         {std::string(cut.size(), ',')},
         3},
        {"longTailAfterAQuote", "\"fire\"" + std::string(2 * kStep, 'x'), {"fire"}, 3},
        {"emptyLines", std::string(kStep, '\n'), Items(kStep, ""), kStep},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        ItemReader reader(in);
        Items items;
        std::size_t calls = 0;
        while (!reader.atEnd()) {
            const auto before = static_cast<std::size_t>(in.tellg());
            if (std::optional<std::string> item = reader.next())
                items.push_back(std::move(*item));
            // At the end of the stream tellg would give -1, so the text's size stands for the
            // position.
            const auto after = in.eof() ? c.text.size() : static_cast<std::size_t>(in.tellg());
            // The extra byte allows for a CR that is the last byte of a step, whose LF is taken
            // along with it.
            EXPECT_LE(after - before, kStep + 1) << c.name;
            ++calls;
        }
        EXPECT_EQ(items, c.items) << c.name;
        EXPECT_EQ(calls, c.calls) << c.name;
    }
}

TEST(UpperCase, RaisesAsciiAndLatin1LettersOnly) {
    EXPECT_EQ(upperCase("fire"), "FIRE");
    // The é becomes É, C3 A9 to C3 89. The division sign lies among the small letters but isn't
    // one, and ß has no capital in Latin-1, so both stay.
    EXPECT_EQ(upperCase("f\xc3\xa9u \xc3\xb7 \xc3\x9f 1,<b>"),
              "F\xc3\x89U \xc3\xb7 \xc3\x9f 1,<B>");
    // The euro sign is outside Latin-1, and its three bytes must pass through unchanged.
    EXPECT_EQ(upperCase("\xe2\x82\xac"), "\xe2\x82\xac");
}

}  // namespace
}  // namespace shmup::testing
