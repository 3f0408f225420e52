// Text that comes from the user's files and folders is shown as it is written: the script's
// items in the echo box, read back from txtCommandKeywords after real ticks of the game, and
// the file names in the message of a failure. Markup stays text, and so do bytes that are no
// text at all.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "command_echo.h"
#include "failure_report.h"
#include "item_reader.h"
#include "program.h"
#include "status_panel.h"

namespace shmup {
namespace {

class ScriptEchoTest : public ::testing::Test {
protected:
    void writeScript(const std::string& bytes) {
        QFile file(folder.filePath(QStringLiteral("demo.dat")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    // Ticks the game (its timer stopped, so only these ticks run) until the box holds at
    // least the text wanted, and gives the box's text with its line ends as they are.
    QString echoAfterTicks(Program& program, const QString& wanted) {
        Form1& form = program.form();
        // Wide and tall, so that no invader comes down to the ship while the file is read.
        form.resize(1920, 1080);
        form.show();
        program.run().start(form.liveSizes());
        form.stopTimer();
        const EchoBox* box = form.picStatus().txtCommandKeywords;
        // No wait is longer than nine ticks, and a pass of the file ends in one more.
        const int limit = 12 * (static_cast<int>(wanted.count(QLatin1Char('\n'))) + 2);
        for (int tick = 0; tick < limit && box->text().size() < wanted.size(); ++tick)
            program.run().step();
        return box->text();
    }

    // The box's text for these items: each upper-cased on a line of its own, as much of it
    // as the box shows.
    static QString echoOf(const std::vector<std::string>& items) {
        QString text;
        for (const std::string& item : items)
            text += CommandEcho::shownPart(upperCase(item)) + QLatin1Char('\n');
        return text;
    }

    QTemporaryDir folder;
};

TEST_F(ScriptEchoTest, MarkupAndEntitiesAreShownAsWritten) {
    const std::vector<std::string> items = {"<b>x</b>",
                                            "&amp;",
                                            "<img src=x>",
                                            "&lt;i&gt;",
                                            "<br>",
                                            "<!-- a comment -->",
                                            "<table><tr><td>cell",
                                            "<a href=x>link</a>",
                                            "&#65;&#x42;"};
    std::string script;
    for (const std::string& item : items) script += item + "\n";
    writeScript(script);
    Program program(QFile::encodeName(folder.path()).toStdString());
    const QString wanted = echoOf(items);
    const QString shown = echoAfterTicks(program, wanted);
    EXPECT_TRUE(shown.startsWith(wanted)) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("<B>X</B>") + QLatin1Char('\n') +
                                 QStringLiteral("&AMP;")))
        << shown.toStdString();
}

// Whatever bytes the file holds, each item is shown as the reader gives it (the start of a
// long one): no byte is dropped, no item is taken for markup or merged with the next.
TEST_F(ScriptEchoTest, BytesThatAreNoTextAreShownItemByItem) {
    std::mt19937 generator(20240101);
    std::string bytes(3000, '\0');
    for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
    // Delimiters often enough for a few dozen items, some of them longer than a line.
    for (std::size_t i = 0; i < bytes.size(); i += 1 + generator() % 120) bytes[i] = ',';
    writeScript(bytes);

    std::istringstream in(bytes);
    ItemReader reader(in);
    std::vector<std::string> items;
    while (!reader.atEnd()) items.push_back(reader.next().value());
    ASSERT_GT(items.size(), 20u);

    Program program(QFile::encodeName(folder.path()).toStdString());
    const QString wanted = echoOf(items);
    const QString shown = echoAfterTicks(program, wanted);
    ASSERT_TRUE(shown.startsWith(wanted)) << "shown: " << shown.left(200).toStdString();
    EXPECT_FALSE(shown.contains(QChar::ReplacementCharacter));
}

// The message names the script by its full name, and the program's folder may be called
// anything: "<i>games</i>" must not come out as an italic "games".
TEST(FailureMessageTest, NamesFilesAsWritten) {
    const QString message =
        QStringLiteral("cannot read the script \"/opt/<i>games</i>/demo.dat\": No such file");
    Qt::TextFormat format = Qt::RichText;
    QString text;
    // The box waits for its OK; it is read and closed as soon as it shows.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            format = box->textFormat();
            text = box->text();
            box->accept();
        }
    });
    reportFailure(message);
    EXPECT_EQ(text, message);
    EXPECT_EQ(format, Qt::PlainText);
}

}  // namespace
}  // namespace shmup
