#include <cerrno>
#include <iostream>

#include "trace_runner.h"

namespace {

// Usage and version go to standard output, which can fail like the trace.
int print(const char* text) {
    errno = 0;
    std::cout << text << std::flush;
    return std::cout ? 0 : shmup::reportWriteFailure(std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    try {
        const auto options = shmup::parseTraceArguments({argv + 1, argv + argc});
        switch (options.action) {
            case shmup::TraceOptions::Action::help:
                return print(shmup::kTraceUsage);
            case shmup::TraceOptions::Action::version:
                return print("shmup-trace " SHMUP_VERSION "\n");
            case shmup::TraceOptions::Action::trace:
                break;
        }
        return shmup::runTrace(options, std::cout, std::cerr);
    } catch (const shmup::UsageError& e) {
        shmup::reportError(std::cerr, e.what());
        return 2;
    }
}
