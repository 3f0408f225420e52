#pragma once
// Why the program cannot go on, told to the user: on standard error and in a message box.

#include <QString>

namespace shmup {

void reportFailure(const QString& message);

}  // namespace shmup
