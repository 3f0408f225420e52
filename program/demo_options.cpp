// The demo's options, and its usage.

#include "demo_options.h"

namespace shmup {

namespace {

// Describes the demo's command line as constant data and leaves the reading of it to the shared
// parser. Both functions use the one kDemoSyntax, so the usage shown and the options accepted stay
// in step. Neither option gathers, so a repeated one keeps its last FILE.
constexpr Option kDemoOptionRows[] = {
    {"record", "FILE",
     "write the run to FILE as it goes, for shmup-trace to replay (see its --keys)"},
    {"replay", "FILE",
     "play the run recorded in FILE (by --record) in the window, in place of a live one"},
};
constexpr std::span<const Option> kDemoOptions{kDemoOptionRows};

// With both argument limits at 0, a stray word is refused with "expects no arguments, was given
// 1".
constexpr CommandLineSyntax kDemoSyntax{
    .program = "shmup-demo",
    .arguments = "",
    .summary =
        "A self-playing shoot'em up in a maximised window: it plays from its script of\n"
        "\"fire\", \"left\" and \"right\" keywords, and space and the arrow keys join in.",
    .options = kDemoOptions,
    .minArguments = 0,
    .maxArguments = 0,
    .epilogue =
        "The script is your own $XDG_CONFIG_HOME/shmup-demo/demo.dat (by default\n"
        "~/.config/shmup-demo/demo.dat) when there is one, and demo.dat in the program's\n"
        "folder otherwise. The demo needs a graphical session (X11 or Wayland) and, for\n"
        "its sound, a sound server."};

}  // namespace

const CommandLineSyntax& demoCommandLineSyntax() {
    return kDemoSyntax;
}

CommandLine parseDemoCommandLine(int argc, const char* const* argv) {
    return parseCommandLine(kDemoSyntax, argc, argv);
}

}  // namespace shmup
