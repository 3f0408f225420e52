#pragma once
// The demo's command line, read before Qt starts so that --help, --version and a refused line
// are answered without a window or a display.

#include "option_parser.h"

namespace shmup {

// The demo's options: one row each in its table, read from the CommandLine's values.
const CommandLineSyntax& demoCommandLineSyntax();

CommandLine parseDemoCommandLine(int argc, const char* const* argv);

}  // namespace shmup
