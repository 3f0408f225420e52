#include "key_mapping.h"

#include <gtest/gtest.h>

#include <string>

namespace shmup {
namespace {

struct KeyCase {
    const char* name;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    int code;
};

class KeyCodes : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyCodes, MapToWindowsVirtualKeys) {
    const KeyCase c = GetParam();
    EXPECT_EQ(windowsKeyCode(c.qtKey, c.modifiers), c.code);
}

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kKeypad = Qt::KeypadModifier;

INSTANTIATE_TEST_SUITE_P(
    Table, KeyCodes,
    ::testing::Values(
        // The three keys of the game.
        KeyCase{"space", Qt::Key_Space, kNone, 32}, KeyCase{"left", Qt::Key_Left, kNone, 37},
        KeyCase{"right", Qt::Key_Right, kNone, 39},
        KeyCase{"shiftedSpace", Qt::Key_Space, kShift, 32},
        // Qt numbers these characters 37 and 39 too; they are the keys '5' and '\''.
        KeyCase{"percent", Qt::Key_Percent, kShift, 53},
        KeyCase{"apostrophe", Qt::Key_Apostrophe, kNone, 222},
        KeyCase{"quoteDbl", Qt::Key_QuoteDbl, kShift, 222},
        KeyCase{"ampersand", Qt::Key_Ampersand, kShift, 55},
        KeyCase{"parenLeft", Qt::Key_ParenLeft, kShift, 57},
        // Letters upper case, digits as themselves.
        KeyCase{"a", Qt::Key_A, kNone, 65}, KeyCase{"z", Qt::Key_Z, kShift, 90},
        KeyCase{"zero", Qt::Key_0, kNone, 48}, KeyCase{"nine", Qt::Key_9, kNone, 57},
        KeyCase{"up", Qt::Key_Up, kNone, 38}, KeyCase{"down", Qt::Key_Down, kNone, 40},
        KeyCase{"escape", Qt::Key_Escape, kNone, 27}, KeyCase{"return", Qt::Key_Return, kNone, 13},
        KeyCase{"enter", Qt::Key_Enter, kKeypad, 13}, KeyCase{"tab", Qt::Key_Tab, kNone, 9},
        KeyCase{"backspace", Qt::Key_Backspace, kNone, 8}, KeyCase{"home", Qt::Key_Home, kNone, 36},
        KeyCase{"end", Qt::Key_End, kNone, 35}, KeyCase{"pageUp", Qt::Key_PageUp, kNone, 33},
        KeyCase{"delete", Qt::Key_Delete, kNone, 46}, KeyCase{"f1", Qt::Key_F1, kNone, 112},
        KeyCase{"f12", Qt::Key_F12, kNone, 123}, KeyCase{"shift", Qt::Key_Shift, kShift, 16},
        KeyCase{"control", Qt::Key_Control, kNone, 17}, KeyCase{"alt", Qt::Key_Alt, kNone, 18},
        KeyCase{"comma", Qt::Key_Comma, kNone, 188}, KeyCase{"minus", Qt::Key_Minus, kNone, 189},
        KeyCase{"slash", Qt::Key_Slash, kNone, 191},
        KeyCase{"semicolon", Qt::Key_Semicolon, kNone, 186},
        KeyCase{"bracketLeft", Qt::Key_BracketLeft, kNone, 219},
        // The keypad with Num Lock on.
        KeyCase{"keypad4", Qt::Key_4, kKeypad, 100}, KeyCase{"keypad6", Qt::Key_6, kKeypad, 102},
        KeyCase{"keypadPlus", Qt::Key_Plus, kKeypad, 107},
        // The keypad's arrows are arrows.
        KeyCase{"keypadLeft", Qt::Key_Left, kKeypad, 37},
        // No virtual key at all.
        KeyCase{"eAcute", Qt::Key_Eacute, kNone, 0}, KeyCase{"unknown", Qt::Key_unknown, kNone, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// Only the space bar and the two arrows may fire and steer: no other key of Qt's, in any
// of the ranges it numbers them in, maps to 32, 37 or 39.
TEST(KeyCodes, OnlyTheGameKeysGiveTheGameCodes) {
    const int ranges[][2] = {{0x20, 0x2ff}, {0x01000000, 0x010001ff}, {0x01001100, 0x010012ff}};
    for (const auto& range : ranges) {
        for (int key = range[0]; key <= range[1]; ++key) {
            for (auto modifiers : {kNone, kShift, kKeypad}) {
                const int code = windowsKeyCode(key, modifiers);
                if (code != 32 && code != 37 && code != 39)
                    continue;
                EXPECT_TRUE(key == Qt::Key_Space || key == Qt::Key_Left || key == Qt::Key_Right)
                    << "Qt key 0x" << std::hex << key << " maps to " << std::dec << code;
            }
        }
    }
}

TEST(KeyCodes, ShiftStateIsTheSumOfShiftCtrlAndAlt) {
    EXPECT_EQ(windowsShiftState(Qt::NoModifier), 0);
    EXPECT_EQ(windowsShiftState(Qt::ShiftModifier), 1);
    EXPECT_EQ(windowsShiftState(Qt::ControlModifier), 2);
    EXPECT_EQ(windowsShiftState(Qt::AltModifier), 4);
    EXPECT_EQ(windowsShiftState(Qt::ShiftModifier | Qt::AltModifier | Qt::KeypadModifier), 5);
}

}  // namespace
}  // namespace shmup
