// The real output where the sound server is missing or of no use: it says so once, keeps trying
// without saying it again, and never holds up a shot or the end of the game. The servers here are
// the test's own, at a private socket: one that is not there, one that hangs up on every client,
// and one that takes the connection and never says a word.
#include <gtest/gtest.h>

#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "mixer.h"
#include "pulse_output.h"

namespace shmup::audio {
namespace {

namespace fs = std::filesystem;

// Upper bounds on waits for something that must happen, for a machine that is busy with other
// things: reaching one is a fault, however slow the machine.
constexpr auto kPatience = std::chrono::seconds(60);

// A folder of the test's own, and the sound server address of a socket in it.
class PrivateFolder {
public:
    PrivateFolder() {
        std::string name = (fs::temp_directory_path() / "shmup-audio-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        path_ = name;
    }
    ~PrivateFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    fs::path socket() const { return path_ / "native"; }
    std::string address() const { return "unix:" + socket().string(); }
    fs::path file(const char* name) const { return path_ / name; }

private:
    fs::path path_;
};

// PULSE_SERVER for the life of one test: the output connects there and nowhere else.
class ServerAddress {
public:
    explicit ServerAddress(const std::string& address) { ::setenv("PULSE_SERVER", address.c_str(), 1); }
    ~ServerAddress() { ::unsetenv("PULSE_SERVER"); }
    ServerAddress(const ServerAddress&) = delete;
    ServerAddress& operator=(const ServerAddress&) = delete;
};

// Standard error into a file while it lives, which can be read at any moment: what the output
// says comes from its own thread, at a time of its own.
class StderrFile {
public:
    explicit StderrFile(fs::path path) : path_(std::move(path)) {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        std::FILE* file = std::fopen(path_.c_str(), "w");
        ::dup2(::fileno(file), STDERR_FILENO);
        std::fclose(file);
    }
    ~StderrFile() {
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    StderrFile(const StderrFile&) = delete;
    StderrFile& operator=(const StderrFile&) = delete;

    std::string text() const {
        std::ifstream in(path_);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    fs::path path_;
    int saved_ = -1;
};

// A sound server at a socket that takes every connection and then hangs up at once, or keeps
// it open and never answers; it counts the connections it took.
class FakeServer {
public:
    enum class Manner { HangsUp, NeverAnswers };

    FakeServer(const fs::path& socketPath, Manner manner) : manner_(manner) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = socketPath.string();
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 ||
            ::listen(listener_, 8) < 0)
            throw std::runtime_error("cannot listen at " + path);
        stop_ = ::eventfd(0, EFD_CLOEXEC);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeServer() {
        const std::uint64_t one = 1;
        (void)!::write(stop_, &one, sizeof one);
        thread_.join();
        for (int fd : kept_)
            ::close(fd);
        ::close(listener_);
        ::close(stop_);
    }
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    // Whether count connections have been taken before the patience ran out.
    bool waitForConnections(int count) {
        std::unique_lock lock(mutex_);
        return taken_.wait_for(lock, kPatience, [&] { return connections_ >= count; });
    }

private:
    void serve() {
        pollfd fds[] = {{listener_, POLLIN, 0}, {stop_, POLLIN, 0}};
        while (::poll(fds, 2, -1) >= 0 && (fds[1].revents & POLLIN) == 0) {
            if ((fds[0].revents & POLLIN) == 0)
                continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            if (manner_ == Manner::HangsUp)
                ::close(client);
            else
                kept_.push_back(client);
            std::lock_guard lock(mutex_);
            ++connections_;
            taken_.notify_all();
        }
    }

    Manner manner_;
    int listener_ = -1;
    int stop_ = -1;
    std::vector<int> kept_;
    std::mutex mutex_;
    std::condition_variable taken_;
    int connections_ = 0;
    std::thread thread_;
};

// Waits until standard error holds some text, and gives it.
std::string firstWords(const StderrFile& err) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    std::string text;
    while ((text = err.text()).empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return text;
}

// Runs what the game does on a thread of its own, and ends the whole test if it never comes
// back: it is waiting on a server that will never answer, and cannot be got back from there.
void returnsAtAll(const char* what, const std::function<void()>& call) {
    std::packaged_task<void()> task(call);
    auto done = task.get_future();
    std::thread(std::move(task)).detach();
    if (done.wait_for(kPatience) != std::future_status::ready) {
        std::fprintf(stderr, "%s waits on a sound server that never answers\n", what);
        std::abort();
    }
    done.get();
}

TEST(NoSoundServer, SaysSoOnceAndKeepsTryingWithoutSayingItAgain) {
    PrivateFolder folder;
    ServerAddress address(folder.address());
    Mixer mixer;
    std::string said;
    {
        StderrFile err(folder.file("stderr.txt"));
        auto output = std::make_unique<PulseOutput>(mixer);
        // Nothing at the address: refused.
        said = firstWords(err);
        EXPECT_EQ(said,
                  "shmup-demo: no sound: cannot connect to the sound server (Connection refused)\n");
        // A server comes, one of no use; the output's tries again reach it, time after time.
        FakeServer server(folder.socket(), FakeServer::Manner::HangsUp);
        EXPECT_TRUE(server.waitForConnections(2));
        output.reset();
        said = err.text();
    }
    EXPECT_EQ(said,
              "shmup-demo: no sound: cannot connect to the sound server (Connection refused)\n");
}

TEST(NoSoundServer, AServerThatNeverAnswersHoldsUpNoShotAndNoEnd) {
    PrivateFolder folder;
    ServerAddress address(folder.address());
    FakeServer server(folder.socket(), FakeServer::Manner::NeverAnswers);
    Mixer mixer;
    auto output = std::make_unique<PulseOutput>(mixer);
    // The output's thread is connected now, and waits for the server's first word.
    ASSERT_TRUE(server.waitForConnections(1));
    // A shot of the game's only wakes that thread: it comes back, again and again.
    returnsAtAll("a shot", [&] {
        for (int shot = 0; shot < 100; ++shot)
            mixer.playEffect(nullptr);
    });
    // And the end lets go of the connection without a word from the server either.
    returnsAtAll("the end of the sound", [&] { output.reset(); });
}

}  // namespace
}  // namespace shmup::audio
