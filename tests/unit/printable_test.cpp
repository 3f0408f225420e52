// Messages show what is there: every invisible or control character, and every byte that
// is not UTF-8, written as its bytes.
#include "printable.h"

#include <gtest/gtest.h>

#include <string>

#include "utf8.h"

namespace shmup {
namespace {

struct Shown {
    const char* name;
    // A std::string rather than a C string, because the input may hold a zero byte. The "nul" row
    // passes its length, 3, since the text would otherwise end after the first character.
    std::string given;
    std::string shown;
};

class Printable : public ::testing::TestWithParam<Shown> {};

TEST_P(Printable, WritesOutWhatCannotBeSeen) {
    const Shown& c = GetParam();
    const std::string shown = printable(c.given);
    EXPECT_EQ(shown, c.shown);
    // The escapes are plain visible ASCII and a backslash is left as it is, so a second pass finds
    // nothing to change. Escaping backslashes too would break this.
    EXPECT_EQ(printable(shown), shown) << "made printable twice";
}

// Some literals are split, as in "\xA0" "b", because a hex escape swallows every hex digit after
// it and the b would join the number. A hidden character is written out byte by byte, so U+200B
// becomes three escapes, while its visible neighbours stay. The last rows hold malformed
// sequences, whose bytes are each escaped.
INSTANTIATE_TEST_SUITE_P(
    Table, Printable,
    ::testing::Values(
        Shown{"plain", "demo.dat", "demo.dat"},
        Shown{"empty", "", ""},
        Shown{"lettersOfOtherScripts", "caf\xC3\xA9 \xCE\xB1\xCE\xB2 \xE6\x97\xA5 \xF0\x9F\x9A\x80",
              "caf\xC3\xA9 \xCE\xB1\xCE\xB2 \xE6\x97\xA5 \xF0\x9F\x9A\x80"},
        Shown{"backslashAndQuotesStay", "a\\x41 \"q\" 'q'", "a\\x41 \"q\" 'q'"},
        Shown{"noBreakSpaceIsSeenAsSpace", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
        Shown{"nul", std::string("3\0" "2", 3), "3\\x002"},
        Shown{"tabAndLineEnds", "a\tb\nc\rd", "a\\x09b\\x0ac\\x0dd"},
        Shown{"terminalEscape", "\x1b[31mred\x07", "\\x1b[31mred\\x07"},
        Shown{"delete", "a\x7f", "a\\x7f"},
        Shown{"c1Control", "a\xC2\x9B" "31m", "a\\xc2\\x9b31m"},
        Shown{"byteOrderMarkBeforeANumber", "\xEF\xBB\xBF" "5", "\\xef\\xbb\\xbf5"},
        Shown{"zeroWidthSpaceAndJoiners", "a\xE2\x80\x8B" "b\xE2\x80\x8D" "c",
              "a\\xe2\\x80\\x8bb\\xe2\\x80\\x8dc"},
        Shown{"rightToLeftOverride", "evil\xE2\x80\xAEtxt.exe", "evil\\xe2\\x80\\xaetxt.exe"},
        Shown{"bidiIsolate", "\xE2\x81\xA6x\xE2\x81\xA9", "\\xe2\\x81\\xa6x\\xe2\\x81\\xa9"},
        Shown{"rightToLeftMark", "a\xE2\x80\x8F", "a\\xe2\\x80\\x8f"},
        Shown{"lineSeparator", "a\xE2\x80\xA8" "b", "a\\xe2\\x80\\xa8" "b"},
        Shown{"softHyphen", "a\xC2\xAD" "b", "a\\xc2\\xadb"},
        Shown{"wordJoiner", "a\xE2\x81\xA0" "b", "a\\xe2\\x81\\xa0" "b"},
        Shown{"variationSelector", "\xE2\x9D\xA4\xEF\xB8\x8F", "\xE2\x9D\xA4\\xef\\xb8\\x8f"},
        Shown{"tagCharacter", "a\xF3\xA0\x80\x81", "a\\xf3\\xa0\\x80\\x81"},
        Shown{"latin1Byte", "st_caf\xE9", "st_caf\\xe9"},
        Shown{"loneContinuationByte", "a\x80" "b", "a\\x80" "b"},
        Shown{"cutSequence", "a\xE2\x82", "a\\xe2\\x82"},
        Shown{"overlongSlash", "\xC0\xAF", "\\xc0\\xaf"},
        Shown{"surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
        Shown{"pastTheLastCodePoint", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Utf8, ReadsWellFormedSequencesOnly) {
    EXPECT_TRUE(isUtf8("caf\xC3\xA9 \xF0\x9F\x9A\x80"));
    // E9 announces a three-byte sequence, but the string ends right after it.
    EXPECT_FALSE(isUtf8("caf\xE9"));
    EXPECT_FALSE(isUtf8("\xC0\xAF"));
    std::size_t i = 0;
    // The three bytes carry 2, 02 and 2C, which join to 0x20AC. The index moves past them to the
    // exclamation mark.
    EXPECT_EQ(decodeUtf8At("\xE2\x82\xAC!", i), 0x20AC);
    EXPECT_EQ(i, 3u);
    // The assignment resets the index and yields the variable itself, so the function can still
    // change it. On failure it stays put, and a caller's loop must step over the bad byte itself.
    EXPECT_EQ(decodeUtf8At("\xE2\x82", i = 0), -1);
    EXPECT_EQ(i, 0u) << "left where the bytes are not text";
    std::string out;
    appendUtf8(0x1F680, out);
    EXPECT_EQ(out, "\xF0\x9F\x9A\x80");
}

}  // namespace
}  // namespace shmup
