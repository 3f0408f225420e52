#pragma once
// Why the program cannot go on, told to the user: on standard error and, when there is a
// screen to show it on, in a message box.

#include <QString>
#include <string>

namespace shmup {

// Each line of the message is made printable (see printable.h).
void reportFailure(const QString& message);

// Bytes from the system (a file's name, a message naming one) as text: made printable, so
// that a name in another encoding, or with invisible characters in it, still shows exactly
// which file it is. A line end in them is written out too.
QString textOfBytes(const std::string& bytes);

}  // namespace shmup
