/*
 * Runs the headless trace from the command line, returning runTrace's status, or 2 for a usage
 * error.
 */
#include <iostream>

#include "trace_runner.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    try {
        const auto options = shmup::parseTraceArguments({argv + 1, argv + argc});
        return shmup::runTrace(options, std::cout, std::cerr);
    } catch (const shmup::UsageError& e) {
        std::cerr << "shmup-trace: " << e.what() << '\n';
        return 2;
    }
}
