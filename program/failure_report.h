#pragma once
// Why the program cannot go on, told to the user: on standard error and, when there is a
// screen to show it on, in a message box.

#include <QString>
#include <string>

namespace shmup {

void reportFailure(const QString& message);

// Bytes from the system (a file's name, a message naming one) as text: UTF-8 where they
// are, any other byte written as \xHH, so that a name in another encoding still shows
// exactly which file it is.
QString textOfBytes(const std::string& bytes);

}  // namespace shmup
