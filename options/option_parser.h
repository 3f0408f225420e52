#pragma once
// The command line of the programs here: --help and --version everywhere, a program's own
// options from a table, and its plain arguments. No Qt, so a program can answer before it
// starts a window.

#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shmup {

// One of a program's own options: --name, --name VALUE, or --name with several values.
struct Option {
    std::string_view name;  // without the dashes
    // What its values are called in the usage, one word each ("FILE", "W H"); empty: a switch.
    std::string_view valueName;
    std::string_view help;  // one line
    // Given again, its values are added to those before, where otherwise the last one wins.
    bool gathers = false;
};

struct CommandLineSyntax {
    std::string_view program;         // the name the usage and the messages use
    std::string_view arguments;       // the plain arguments as the usage line shows them
    std::string_view summary;         // what the program does, a line or two
    std::span<const Option> options;  // besides --help and --version
    std::size_t minArguments = 0;
    std::size_t maxArguments = 0;
    std::string_view epilogue;  // after the options in the usage, or empty
};

constexpr std::size_t kAnyNumber = std::numeric_limits<std::size_t>::max();

struct CommandLine {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    // The options given, each with its values (none for a switch); given again, the last wins
    // unless the option gathers its values.
    std::map<std::string, std::vector<std::string>, std::less<>> values;
    std::vector<std::string> arguments;
    std::string error;  // why it was refused

    bool has(std::string_view name) const { return values.find(name) != values.end(); }
    // The option's first value, or "" when it was not given.
    std::string value(std::string_view name) const {
        const auto found = values.find(name);
        return found == values.end() || found->second.empty() ? std::string()
                                                              : found->second.front();
    }
};

// Reads the words after the program's name. The first --help or --version wins over
// anything after it; an unknown option or a wrong number of arguments refuses the line.
CommandLine parseCommandLine(const CommandLineSyntax& syntax, std::span<const std::string> words);
CommandLine parseCommandLine(const CommandLineSyntax& syntax, int argc, const char* const* argv);

std::string usageText(const CommandLineSyntax& syntax);
// "shmup-demo 1.0.0": the version of the whole project.
std::string versionText(std::string_view program);

// Answers --help and --version on standard output and a refused line on standard error, and
// gives the exit status (0, 1 when standard output cannot be written, or 2 for a refused
// line); nothing for a line to run.
std::optional<int> answerCommandLine(const CommandLineSyntax& syntax, const CommandLine& line);

// Refuses a line for a reason found after it was read (a value out of range, a required option
// missing), as a refused line is: one line on standard error. Gives the exit status, 2.
int refuseCommandLine(const CommandLineSyntax& syntax, const std::string& why);

}  // namespace shmup
