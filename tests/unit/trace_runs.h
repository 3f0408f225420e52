#pragma once
// Runs a trace from a test: in this process for its lines, or as the real shmup-trace
// through the shell for what only the program shows: its exit status, its messages and how
// it treats its files and standard output.

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "temp_file.h"
#include "trace_runner.h"

namespace shmup::testing {

// The lines of a run that must succeed.
inline std::vector<std::string> traceLines(const TraceOptions& o) {
    std::ostringstream out, err;
    EXPECT_EQ(runTrace(o, out, err), 0) << err.str();
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct BinaryRun {
    int status;
    std::string out, err;
};

// `stdoutTo` replaces the folder's capture file, e.g. with /dev/full; `envCommand` runs the
// program under env(1) with those arguments. A run that hangs is stopped after two minutes
// and shows as status 124.
inline BinaryRun runBinary(const TempFolder& folder, const std::string& args,
                           const std::string& stdoutTo = {}, const std::string& envCommand = {}) {
    const std::string out = stdoutTo.empty() ? folder.path("out") : stdoutTo;
    const std::string err = folder.path("err");
    const std::string command = "timeout 120 " + envCommand + " " + std::string(SHMUP_TRACE_BIN) +
                                " " + args + " >" + out + " 2>" + err;
    const int raw = std::system(command.c_str());
    auto slurp = [](const std::string& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, stdoutTo.empty() ? slurp(out) : "", slurp(err)};
}

}  // namespace shmup::testing
