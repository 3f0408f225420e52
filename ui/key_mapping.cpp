/*
 * Turns a Qt key number into a Windows code by trying several steps in a fixed order: the keypad
 * table if the press carries the keypad modifier, then letters and digits, which pass through
 * unchanged, then named keys, then characters. A table answers 0 for a key it does not know, which
 * sends the search on to the next step; the 0 of the last table goes to the caller. Modifiers are
 * turned into bits separately. Nothing is kept between calls, so the order of the steps decides
 * which code wins.
 */
#include "key_mapping.h"

namespace shmup {

namespace {

// Virtual-key codes by name, for the keys that are not letters or digits.
enum Vk : std::int16_t {
    VK_BACK = 8,
    VK_TAB = 9,
    VK_CLEAR = 12,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_MENU = 18,
    VK_PAUSE = 19,
    VK_CAPITAL = 20,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_SELECT = 41,
    VK_PRINT = 42,
    VK_EXECUTE = 43,
    VK_SNAPSHOT = 44,
    VK_INSERT = 45,
    VK_DELETE = 46,
    VK_HELP = 47,
    VK_LWIN = 91,
    VK_APPS = 93,
    VK_SLEEP = 95,
    // The first of ten consecutive codes, 96 to 105; keypadKey adds the digit to it.
    VK_NUMPAD0 = 96,
    VK_MULTIPLY = 106,
    VK_ADD = 107,
    VK_SUBTRACT = 109,
    VK_DECIMAL = 110,
    VK_DIVIDE = 111,
    // The first of 24 consecutive codes, 112 to 135, which namedKey reaches by adding an offset.
    VK_F1 = 112,
    VK_NUMLOCK = 144,
    VK_SCROLL = 145,
    VK_VOLUME_MUTE = 173,
    VK_VOLUME_DOWN = 174,
    VK_VOLUME_UP = 175,
    VK_MEDIA_NEXT_TRACK = 176,
    VK_MEDIA_PREV_TRACK = 177,
    VK_MEDIA_STOP = 178,
    VK_MEDIA_PLAY_PAUSE = 179,
    VK_OEM_1 = 186,       // ;:
    VK_OEM_PLUS = 187,    // =+
    VK_OEM_COMMA = 188,   // ,<
    VK_OEM_MINUS = 189,   // -_
    VK_OEM_PERIOD = 190,  // .>
    VK_OEM_2 = 191,       // /?
    VK_OEM_3 = 192,       // `~
    VK_OEM_4 = 219,       // [{
    VK_OEM_5 = 220,       // \|
    VK_OEM_6 = 221,       // ]}
    VK_OEM_7 = 222,       // '"
};

// Adding to an enumerator gives an int, so the narrowing is spelled out once here. The largest
// value passed in is 135, for F24, well inside 16 bits.
std::int16_t vk(int code) {
    return static_cast<std::int16_t>(code);
}

// Keys on the numeric keypad, with Num Lock on.
std::int16_t keypadKey(int key) {
    // Qt numbers the digits in a row, so keypad 7 gives 96 + 7 = 103, where the 7 of the main row
    // gives 55.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return vk(VK_NUMPAD0 + (key - Qt::Key_0));
    switch (key) {
        case Qt::Key_Asterisk:
            return VK_MULTIPLY;
        case Qt::Key_Plus:
            return VK_ADD;
        case Qt::Key_Minus:
            return VK_SUBTRACT;
        case Qt::Key_Period:
        case Qt::Key_Comma:
            return VK_DECIMAL;
        case Qt::Key_Slash:
            return VK_DIVIDE;
        case Qt::Key_Enter:
            return VK_RETURN;
        // Not the end of the search: a keypad key that Qt reports as Home, say, gets 0 here and is
        // then found by namedKey.
        default:
            return 0;
    }
}

// A character gives the code of the key that types it on a US keyboard, shifted or not,
// as it does on Windows.
std::int16_t characterKey(int key) {
    // These numbers cannot be passed through as they are, since many equal the code of another
    // key: '&' is 38, the Up arrow's code, and '(' is 40, the Down arrow's. They become 55 and 57
    // here, the codes of 7 and 9.
    switch (key) {
        case Qt::Key_Exclam:
            return vk('1');
        case Qt::Key_At:
            return vk('2');
        case Qt::Key_NumberSign:
            return vk('3');
        case Qt::Key_Dollar:
            return vk('4');
        case Qt::Key_Percent:
            return vk('5');
        case Qt::Key_AsciiCircum:
            return vk('6');
        case Qt::Key_Ampersand:
            return vk('7');
        case Qt::Key_Asterisk:
            return vk('8');
        case Qt::Key_ParenLeft:
            return vk('9');
        case Qt::Key_ParenRight:
            return vk('0');
        // From here on both characters of a key share one code; which of them was typed shows only
        // in the shift state.
        case Qt::Key_Semicolon:
        case Qt::Key_Colon:
            return VK_OEM_1;
        case Qt::Key_Equal:
        case Qt::Key_Plus:
            return VK_OEM_PLUS;
        case Qt::Key_Comma:
        case Qt::Key_Less:
            return VK_OEM_COMMA;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            return VK_OEM_MINUS;
        case Qt::Key_Period:
        case Qt::Key_Greater:
            return VK_OEM_PERIOD;
        case Qt::Key_Slash:
        case Qt::Key_Question:
            return VK_OEM_2;
        case Qt::Key_QuoteLeft:
        case Qt::Key_AsciiTilde:
            return VK_OEM_3;
        case Qt::Key_BracketLeft:
        case Qt::Key_BraceLeft:
            return VK_OEM_4;
        case Qt::Key_Backslash:
        case Qt::Key_Bar:
            return VK_OEM_5;
        case Qt::Key_BracketRight:
        case Qt::Key_BraceRight:
            return VK_OEM_6;
        case Qt::Key_Apostrophe:
        case Qt::Key_QuoteDbl:
            return VK_OEM_7;
        default:
            return 0;
    }
}

std::int16_t namedKey(int key) {
    // F5 gives 112 + 4 = 116.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return vk(VK_F1 + (key - Qt::Key_F1));
    switch (key) {
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        // Qt reports Shift+Tab as Backtab, though it is the same key on the keyboard.
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Insert:
            return VK_INSERT;
        case Qt::Key_Delete:
            return VK_DELETE;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_Clear:
            return VK_CLEAR;
        case Qt::Key_Pause:
            return VK_PAUSE;
        case Qt::Key_Print:
            return VK_SNAPSHOT;
        case Qt::Key_SysReq:
            return VK_SNAPSHOT;
        case Qt::Key_Select:
            return VK_SELECT;
        case Qt::Key_Printer:
            return VK_PRINT;
        case Qt::Key_Execute:
            return VK_EXECUTE;
        case Qt::Key_Help:
            return VK_HELP;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
            return VK_MENU;
        // Both Super keys give the left key's code, so the side is lost.
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
            return VK_LWIN;
        case Qt::Key_Menu:
            return VK_APPS;
        case Qt::Key_CapsLock:
            return VK_CAPITAL;
        case Qt::Key_NumLock:
            return VK_NUMLOCK;
        case Qt::Key_ScrollLock:
            return VK_SCROLL;
        case Qt::Key_Sleep:
            return VK_SLEEP;
        case Qt::Key_VolumeMute:
            return VK_VOLUME_MUTE;
        case Qt::Key_VolumeDown:
            return VK_VOLUME_DOWN;
        case Qt::Key_VolumeUp:
            return VK_VOLUME_UP;
        case Qt::Key_MediaNext:
            return VK_MEDIA_NEXT_TRACK;
        case Qt::Key_MediaPrevious:
            return VK_MEDIA_PREV_TRACK;
        case Qt::Key_MediaStop:
            return VK_MEDIA_STOP;
        case Qt::Key_MediaPlay:
        case Qt::Key_MediaTogglePlayPause:
            return VK_MEDIA_PLAY_PAUSE;
        default:
            return 0;
    }
}

}  // namespace

std::int16_t windowsKeyCode(int qtKey, Qt::KeyboardModifiers modifiers) {
    // The keypad goes first, because its digits have the same Qt numbers as the main row and the
    // digit test below would take them: keypad 5 must give 101, not 53.
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        if (const std::int16_t code = keypadKey(qtKey); code != 0)
            return code;
    }
    // Letters and digits are the same numbers in both worlds, upper case for letters.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return vk(qtKey);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return vk(qtKey);
    // Named keys come before characters: Qt's Key_Space is the space character's number.
    if (const std::int16_t code = namedKey(qtKey); code != 0)
        return code;
    // A key in none of the tables, such as an accented letter, comes back from here as 0.
    return characterKey(qtKey);
}

// Each modifier sets a bit of its own, so Ctrl and Alt together give 2 | 4 = 6. Others, such as
// Meta, leave no trace.
std::int16_t windowsShiftState(Qt::KeyboardModifiers modifiers) {
    std::int16_t shift = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        shift = static_cast<std::int16_t>(shift | 1);
    if (modifiers.testFlag(Qt::ControlModifier))
        shift = static_cast<std::int16_t>(shift | 2);
    if (modifiers.testFlag(Qt::AltModifier))
        shift = static_cast<std::int16_t>(shift | 4);
    return shift;
}

}  // namespace shmup
