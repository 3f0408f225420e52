// shmup-trace: a run of the game without a window, its state printed after every tick.

#include <iostream>

#include "trace_runner.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const shmup::CommandLineSyntax& syntax = shmup::traceCommandLineSyntax();
    const shmup::CommandLine line = shmup::parseCommandLine(syntax, argc, argv);
    if (line.action != shmup::CommandLine::Action::Run)
        return *shmup::answerCommandLine(syntax, line);
    try {
        return shmup::runTrace(shmup::traceOptions(line), std::cout, std::cerr);
    } catch (const shmup::UsageError& e) {
        return shmup::refuseCommandLine(syntax, e.what());
    }
}
