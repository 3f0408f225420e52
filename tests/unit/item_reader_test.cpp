// Reading the script's items: delimiters, line ends, blanks, quotes and odd bytes.

#include <gtest/gtest.h>

#include <sstream>

#include "case_name.h"
#include "item_reader.h"

namespace shmup::testing {
namespace {

std::vector<std::string> itemsOf(const std::string& text) {
    std::istringstream in(text);
    ItemReader reader(in);
    std::vector<std::string> items;
    while (!reader.atEnd()) items.push_back(reader.next());
    return items;
}

using Items = std::vector<std::string>;

struct ReaderCase {
    const char* name;
    std::string text;
    Items items;
};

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
};

class Reader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(Reader, SplitsItems) { EXPECT_EQ(itemsOf(GetParam().text), GetParam().items); }

INSTANTIATE_TEST_SUITE_P(Texts, Reader, ::testing::ValuesIn(kTexts),
                         CaseName());

TEST(Reader, CutsAVeryLongItemAndGoesOnWithTheNext) {
    const std::string longItem(100000, 'x');
    EXPECT_EQ(itemsOf(longItem + ",fire"), (Items{std::string(ItemReader::kMaxItemBytes, 'x'), "fire"}));
    // A cut through a two-byte character drops its first half rather than leave a stray byte.
    const std::string accents = std::string(ItemReader::kMaxItemBytes - 1, 'a') + "\xc3\xa9\xc3\xa9";
    EXPECT_EQ(itemsOf(accents), (Items{std::string(ItemReader::kMaxItemBytes - 1, 'a')}));
}

TEST(UpperCase, RaisesAsciiAndLatin1LettersOnly) {
    EXPECT_EQ(upperCase("fire"), "FIRE");
    EXPECT_EQ(upperCase("f\xc3\xa9u \xc3\xb7 \xc3\x9f 1,<b>"), "F\xc3\x89U \xc3\xb7 \xc3\x9f 1,<B>");
    EXPECT_EQ(upperCase("\xe2\x82\xac"), "\xe2\x82\xac");
}

}  // namespace
}  // namespace shmup::testing
