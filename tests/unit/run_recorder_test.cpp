// The recording of a live run: it never waits on its file, never overwrites a file the demo
// reads, and leaves whole lines behind however it ends.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "event_file.h"
#include "run_recorder.h"
#include "temp_file.h"

namespace shmup::testing {
namespace {

const WindowSizes kSizes{9600, 7200, 9570, 6735};

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A FIFO whose reader is open, on the smallest pipe the system makes, read only when asked.
class Fifo {
public:
    explicit Fifo(const TempFolder& folder) : path_(folder.path("fifo")) {
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
        reader_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(reader_, 0);
        ::fcntl(reader_, F_SETPIPE_SZ, 4096);
    }
    ~Fifo() { closeReader(); }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;
    const std::string& path() const { return path_; }
    std::string drain() {
        std::string bytes;
        char buffer[4096];
        for (ssize_t n; (n = ::read(reader_, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(n));
        return bytes;
    }
    void closeReader() {
        if (reader_ >= 0)
            ::close(reader_);
        reader_ = -1;
    }

private:
    std::string path_;
    int reader_ = -1;
};

// Ticks with a few key presses each, for as long as it records or up to `ticks`.
long long play(RunRecorder& recorder, long long ticks) {
    long long tick = 1;
    for (; tick <= ticks && recorder.recording(); ++tick) {
        recorder.tickStarts(tick);
        for (int i = 0; i < 5; ++i) recorder.keyPressed(tick, 32);
        recorder.tickDone(tick, GameState{}, 0);
    }
    return tick - 1;
}

EventFile readBack(const std::string& bytes) {
    std::istringstream in(bytes);
    return parseEventFile(in, 1LL << 60);
}

TEST(RunRecorder, AWholeRunReadsBackWhole) {
    TempFolder folder;
    const std::string path = folder.write("run.events", "an old recording, overwritten\n");
    {
        RunRecorder recorder;
        ASSERT_TRUE(recorder.open(path)) << recorder.error();
        recorder.started(kSizes, 77, "/tmp/my script.dat");
        play(recorder, 20);
        recorder.finished();
    }
    const EventFile file = readBack(contents(path));
    EXPECT_FALSE(file.endedEarly());
    EXPECT_EQ(file.arguments, (RecordingArguments{kSizes, 77, "/tmp/my script.dat"}));
    EXPECT_EQ(file.ticks, 20);
    EXPECT_EQ(file.events.list().size(), 100u);
}

// Before, the first full pipe held the game in write() for as long as no one read.
TEST(RunRecorder, NeverWaitsOnAPipeNoOneEmptiesAndStopsWhenTooFarBehind) {
    TempFolder folder;
    Fifo fifo(folder);
    RunRecorder recorder(std::chrono::milliseconds(0));
    ASSERT_TRUE(recorder.open(fifo.path())) << recorder.error();
    recorder.started(kSizes, 1, "/tmp/demo.dat");
    // About 40 bytes a tick: well past what may wait, were it never to stop.
    play(recorder, 4 * static_cast<long long>(RunRecorder::kMostWaiting) / 40);
    EXPECT_FALSE(recorder.recording());
    EXPECT_NE(recorder.error().find("fallen too far behind"), std::string::npos)
        << recorder.error();
    // What got through is whole lines, a recording that ended early.
    const std::string bytes = fifo.drain();
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\n');
    const EventFile file = readBack(bytes);
    EXPECT_TRUE(file.endedEarly());
    EXPECT_FALSE(file.cutLine);
}

TEST(RunRecorder, AReaderThatGoesStopsTheRecordingNotTheProgram) {
    TempFolder folder;
    Fifo fifo(folder);
    RunRecorder recorder(std::chrono::milliseconds(0));
    ASSERT_TRUE(recorder.open(fifo.path())) << recorder.error();
    recorder.started(kSizes, 1, "/tmp/demo.dat");
    play(recorder, 3);
    EXPECT_TRUE(recorder.recording());
    EXPECT_EQ(readBack(fifo.drain()).events.list().size(), 15u);
    fifo.closeReader();
    play(recorder, 3);
    EXPECT_FALSE(recorder.recording());
    EXPECT_NE(recorder.error().find("its reader has gone"), std::string::npos)
        << recorder.error();
}

// Before, open() waited for a reader that never came.
TEST(RunRecorder, RefusesAPipeWithNoReaderAtOnce) {
    TempFolder folder;
    const std::string path = folder.path("fifo");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    RunRecorder recorder;
    EXPECT_FALSE(recorder.open(path));
    EXPECT_EQ(recorder.error(), "cannot record the run to \"" + path +
                                    "\": it is a pipe with no reader; start its reader first");
}

struct ReadTarget {
    const char* name;
    std::string target;  // where the recording is asked to go
};

TEST(RunRecorder, NeverOverwritesAFileTheDemoReadsWhateverItsName) {
    TempFolder folder;
    const std::string tune = folder.write("Moonlite.mod", "the tune");
    const std::string own = folder.path("own/demo.dat");  // not there yet
    std::filesystem::create_directories(folder.path("own"));
    std::filesystem::create_hard_link(tune, folder.path("hard"));
    std::filesystem::create_symlink(tune, folder.path("soft"));
    std::filesystem::create_symlink(own, folder.path("toOwn"));
    const std::vector<ReadFile> reads = {{tune, "the demo's tune"},
                                         {own, "your own script"}};
    const ReadTarget cases[] = {
        {"itsName", tune},
        {"anotherWayThere", folder.path("own/../Moonlite.mod")},
        {"aHardLink", folder.path("hard")},
        {"aSymlink", folder.path("soft")},
        {"aScriptNotThereYet", own},
        {"aLinkToAScriptNotThereYet", folder.path("toOwn")},
    };
    for (const ReadTarget& c : cases) {
        SCOPED_TRACE(c.name);
        RunRecorder recorder;
        EXPECT_FALSE(recorder.open(c.target, reads));
        EXPECT_NE(recorder.error().find("cannot record the run to \"" + c.target + "\": it is "),
                  std::string::npos)
            << recorder.error();
        EXPECT_NE(recorder.error().find("which the demo reads"), std::string::npos);
        EXPECT_EQ(contents(tune), "the tune");
        // A file the recording made for itself is taken away again, so it is not read.
        EXPECT_FALSE(std::filesystem::exists(own));
    }
}

TEST(RunRecorder, ASecondRecorderOfOneFileIsRefusedAndEmptiesNothing) {
    TempFolder folder;
    const std::string path = folder.path("run.events");
    RunRecorder first;
    ASSERT_TRUE(first.open(path)) << first.error();
    first.started(kSizes, 1, "/tmp/demo.dat");
    const std::string written = contents(path);
    ASSERT_FALSE(written.empty());

    RunRecorder second;
    EXPECT_FALSE(second.open(folder.path("./run.events")));
    EXPECT_NE(second.error().find("another recording is being written to it"),
              std::string::npos)
        << second.error();
    EXPECT_EQ(contents(path), written);
}

}  // namespace
}  // namespace shmup::testing
