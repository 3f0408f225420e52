// The program's own folder, as the system names it.

#include "program_folder.h"

#include <QCoreApplication>
#include <QFile>
#include <system_error>

namespace shmup {

std::filesystem::path programFolder() {
    std::error_code error;
    // The kernel's own name for the program file, byte for byte. Qt's answer is text: a
    // name that is not UTF-8 does not survive it.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && program.is_absolute())
        return program.parent_path();
    // Without /proc, Qt's answer, turned back into the system's bytes.
    return QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
}

}  // namespace shmup
