#pragma once
// The command line of an asset generator: one argument, the file to write, besides --help
// and --version.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <vector>

#include "option_parser.h"

namespace shmup {

// program: the generator's name; outputName: its file as the usage shows it; summary: what
// it writes.
template <class Make>
int runGenerator(int argc, char** argv, std::string_view program, std::string_view outputName,
                 std::string_view summary, Make make) {
    const CommandLineSyntax syntax{.program = program,
                                   .arguments = outputName,
                                   .summary = summary,
                                   .options = {},
                                   .minArguments = 1,
                                   .maxArguments = 1,
                                   .epilogue = {}};
    const CommandLine line = parseCommandLine(syntax, argc, argv);
    if (const auto status = answerCommandLine(syntax, line))
        return *status;
    const std::string& path = line.arguments.front();
    try {
        const std::vector<std::uint8_t> bytes = make();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace shmup
