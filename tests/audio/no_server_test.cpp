// The real output on a machine without a sound server: it says so once, keeps trying without
// saying it again, never holds up a shot, and ends at once.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>

#include "mixer.h"
#include "pulse_output.h"

namespace shmup::audio {
namespace {

TEST(NoSoundServer, SaysSoOnceAndNeverHoldsTheGameUp) {
    ::setenv("PULSE_SERVER", "unix:/nonexistent/shmup-demo-no-server", 1);
    Mixer mixer;
    ::testing::internal::CaptureStderr();
    auto output = std::make_unique<PulseOutput>(mixer);
    // Long enough for two tries again.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    while (std::chrono::steady_clock::now() < until) {
        const auto shotAt = std::chrono::steady_clock::now();
        mixer.playEffect(nullptr);
        EXPECT_LT(std::chrono::steady_clock::now() - shotAt, std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const auto endAt = std::chrono::steady_clock::now();
    output.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - endAt, std::chrono::milliseconds(500));
    ::unsetenv("PULSE_SERVER");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "shmup-demo: no sound: cannot connect to the sound server (Connection refused)\n");
}

}  // namespace
}  // namespace shmup::audio
