// The program's root on the offscreen platform: start-up makes the tune, and the exit routine
// lets it go once, however often it runs.

#include "program.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "status_panel.h"

namespace shmup {
namespace {

TEST(ProgramTest, ExitReleasesTheMusicOnceAndClosesTheWindow) {
    QTemporaryDir folder;
    QFile script(folder.filePath(QStringLiteral("demo.dat")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("wait\n");
    script.close();
    const QString workingFolder = QDir::currentPath();
    Program program(QFile::encodeName(folder.path()).toStdString());
    program.form().show();
    program.Form_Load();
    QDir::setCurrent(workingFolder);
    EXPECT_NE(program.music(), nullptr);
    program.form().picStatus().cmdExit->click();
    EXPECT_EQ(program.music(), nullptr);
    EXPECT_FALSE(program.form().isVisible());
    program.form().cmdExit_Click();
    EXPECT_EQ(program.music(), nullptr);
}

}  // namespace
}  // namespace shmup
