#pragma once
// Text from outside the program (a file's name, a line of a file, an argument) as a message
// shows it: whatever cannot be seen, or would act on the terminal, is written out.

#include <string>
#include <string_view>

namespace shmup {

// The bytes with every byte of an invisible or control character, and every byte that is
// not UTF-8, written as \xhh: control characters (C0, DEL, C1), the byte-order mark,
// zero-width and joining characters, bidirectional controls, line and paragraph separators,
// and the other format characters that show nothing. Everything else is kept as it is, so
// a message names exactly what it read, cannot move the cursor, ring or recolour the
// terminal it is printed on, reorder its own text, nor be cut short by a NUL. What it gives
// is printable already: giving it again changes nothing.
std::string printable(std::string_view bytes);

// Whether a code point shows nothing by itself, or controls the terminal or the layout of
// the text around it.
bool isInvisible(char32_t codePoint);

}  // namespace shmup
