// The display the program opens, from the session's environment and what answers.

#include "display_choice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace shmup {
namespace {

// Runs a table of sessions through chooseDisplay() with scripted probes in place of real displays,
// then runs prepareDisplay() on the real process environment. Each row fixes the session and which
// probes answer; the probes log their calls, so a row checks the platform, the error text and the
// order of probing together. The refusal text is both what a failing probe returns and the end of
// the expected errors, which shows that a probe's reason reaches the message unchanged.
const std::string kRefused = "Connection refused";

struct Case {
    const char* name;
    // Filled by position in the rows, so the order of its members matters.
    SessionEnvironment session;
    bool waylandAnswers;
    bool xAnswers;
    // Empty both when the user has already named a platform and when no display answers; only the
    // error tells the two apart.
    std::string platform;
    std::string error;
    // An empty string means that no probe may run; it is compared as text, so it must not be null.
    const char* tried;  // the displays probed, in order
};

TEST(DisplayChoice, FromTheSessionAndWhatAnswers) {
    // In "wayland down, x up" the Wayland probe refuses, X is then asked for ":0" and answers:
    // platform "xcb", no error, tried "wayland x :0".
    const Case cases[] = {
        {"wayland alone", {{}, "wayland-1", {}, false, {}}, true, false, "wayland", {}, "wayland"},
        // Qt falls back to X itself when its Wayland plug-in fails after all.
        {"wayland with xwayland",
         {{}, "wayland-1", {}, false, ":0"},
         true,
         true,
         "wayland;xcb",
         {},
         "wayland"},
        {"only the default socket", {{}, {}, {}, true, {}}, true, false, "wayland", {}, "wayland"},
        {"a handed-over connection",
         {{}, {}, "7", false, {}},
         true,
         false,
         "wayland",
         {},
         "wayland"},
        {"x alone", {{}, {}, {}, false, ":0"}, false, true, "xcb", {}, "x :0"},
        {"wayland down, x up",
         {{}, "wayland-1", {}, false, ":0"},
         false,
         true,
         "xcb",
         {},
         "wayland x :0"},
        {"the user's platform", {"xcb", "wayland-1", {}, false, {}}, true, false, {}, {}, ""},
        {"the user's platform, no display",
         {"offscreen", {}, {}, false, {}},
         false,
         false,
         {},
         {},
         ""},
        {"nothing set",
         {},
         false,
         false,
         {},
         "no graphical session (neither WAYLAND_DISPLAY nor DISPLAY is set)",
         ""},
        {"wayland down",
         {{}, "wayland-1", {}, false, {}},
         false,
         false,
         {},
         "the Wayland display \"wayland-1\": " + kRefused,
         "wayland"},
        {"default socket down",
         {{}, {}, {}, true, {}},
         false,
         false,
         {},
         "the Wayland display \"wayland-0\": " + kRefused,
         "wayland"},
        {"x down",
         {{}, {}, {}, false, ":3"},
         false,
         false,
         {},
         "the X display \":3\": " + kRefused,
         "x :3"},
        {"both down",
         {{}, "wayland-1", {}, false, ":3"},
         false,
         false,
         {},
         "the Wayland display \"wayland-1\": " + kRefused + "; the X display \":3\": " + kRefused,
         "wayland x :3"},
    };
    for (const Case& c : cases) {
        std::string tried;
        const auto note = [&tried](const std::string& what) {
            tried += (tried.empty() ? "" : " ") + what;
        };
        // An empty string from a probe means the display answered. Both lambdas hold references to
        // this iteration's row and log, so they must not outlive it.
        const DisplayProbes probes{[&] {
                                       note("wayland");
                                       return c.waylandAnswers ? std::string() : kRefused;
                                   },
                                   [&](const std::string& name) {
                                       note("x " + name);
                                       return c.xAnswers ? std::string() : kRefused;
                                   }};
        const DisplayChoice choice = chooseDisplay(c.session, probes);
        EXPECT_EQ(choice.platform, c.platform) << c.name;
        EXPECT_EQ(choice.error, c.error) << c.name;
        // Catches a needless or misplaced probe even when the choice itself is right.
        EXPECT_EQ(tried, c.tried) << c.name;
    }
}

// The process's own environment: Qt's platform and the frameless default set, a user's
// frame setting kept.
TEST(DisplayChoice, PreparesTheProcessEnvironment) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Cleared so that the "1" expected below cannot be one inherited from the caller.
    unsetenv("QT_WAYLAND_DISABLE_WINDOWDECORATION");
    ASSERT_TRUE(prepareDisplay());
    EXPECT_STREQ(std::getenv("QT_QPA_PLATFORM"), "offscreen");
    EXPECT_STREQ(std::getenv("QT_WAYLAND_DISABLE_WINDOWDECORATION"), "1");

    // The last argument overwrites the "1" left by the first call.
    setenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "0", 1);
    ASSERT_TRUE(prepareDisplay());
    EXPECT_STREQ(std::getenv("QT_WAYLAND_DISABLE_WINDOWDECORATION"), "0");
    // The environment is shared by the whole process, so the setting is removed before other tests
    // run.
    unsetenv("QT_WAYLAND_DISABLE_WINDOWDECORATION");
}

}  // namespace
}  // namespace shmup
