// The command line every program here shares: its parser, its usage and its answers.

#include "option_parser.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "printable.h"

namespace shmup {

namespace {

// Turns the words of a command line into a CommandLine and answers it. Parsing prints nothing:
// parseCommandLine checks the words against the program's CommandLineSyntax and records the
// outcome as an action, and answerCommandLine later prints what that action asks for and gives the
// exit status, or gives nothing when the program should run. Usage and parsing read the same
// option table. A refusal found while parsing and one a program finds later both end in
// refuseCommandLine, so they look alike to the user.
constexpr Option kHelp{"help", "", "show this help and exit"};
constexpr Option kVersion{"version", "", "show the version and exit"};

// Starts from a fresh CommandLine, so values and arguments read before the error are dropped.
CommandLine refuse(std::string error) {
    CommandLine line;
    line.action = CommandLine::Action::Refuse;
    line.error = std::move(error);
    return line;
}

CommandLine answer(CommandLine::Action action) {
    CommandLine line;
    line.action = action;
    return line;
}

// The pointer leads into the syntax's own table and lives as long as that does. Names must match
// in full: "--rec" does not find "record".
const Option* findOption(const CommandLineSyntax& syntax, std::string_view name) {
    const auto found = std::find_if(syntax.options.begin(), syntax.options.end(),
                                    [name](const Option& o) { return o.name == name; });
    return found == syntax.options.end() ? nullptr : &*found;
}

// One value a word of its name in the usage: "FILE" one, "W H" two.
std::size_t valueCount(const Option& o) {
    std::size_t n = 0;
    // For "W H": the first word starts at 0, the blank after it is at 1, the next word starts at
    // 2, and then both searches give npos, so n is 2. An empty name gives 0, which marks a switch.
    for (std::size_t at = 0;
         (at = o.valueName.find_first_not_of(' ', at)) != std::string_view::npos;
         at = o.valueName.find(' ', at)) {
        ++n;
    }
    return n;
}

std::string plural(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " argument" : " arguments");
}

std::string countExpected(const CommandLineSyntax& syntax) {
    if (syntax.maxArguments == 0)
        return "no arguments";
    if (syntax.minArguments == syntax.maxArguments)
        return plural(syntax.minArguments) + " (" + std::string(syntax.arguments) + ")";
    if (syntax.maxArguments == kAnyNumber)
        return "at least " + plural(syntax.minArguments);
    return std::to_string(syntax.minArguments) + " to " + plural(syntax.maxArguments);
}

// Text is built by appending: GCC 12 at -O3 takes a literal + std::string for overlapping
// copies (-Wrestrict) and stops a build with warnings as errors.
std::string optionColumn(const Option& o) {
    std::string text = "  --";
    text += o.name;
    if (!o.valueName.empty()) {
        text += ' ';
        text += o.valueName;
    }
    return text;
}

}  // namespace

CommandLine parseCommandLine(const CommandLineSyntax& syntax, std::span<const std::string> words) {
    CommandLine line;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // "-" alone names standard input or output, as a plain argument.
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            // Anything else with a leading dash is read as an option, so a negative number such as
            // "-5" gets here only after "--".
            line.arguments.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // Returns at once, so later words and the argument count go unchecked; an error in an
        // earlier word still wins.
        if (word == "--help" || word == "-h")
            return answer(CommandLine::Action::Help);
        if (word == "--version")
            return answer(CommandLine::Action::Version);
        const std::size_t equals = word.find('=');
        // For "--record=a=b" the first '=' is at 8, so the name is the 6 characters from 2, and
        // the value is "a=b".
        const std::string name =
            word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const Option* option = word[1] == '-' ? findOption(syntax, name) : nullptr;
        if (option == nullptr)
            return refuse("unknown option '" + word.substr(0, equals) + "'");
        const std::size_t count = valueCount(*option);
        // Creates the entry even for a switch, which is how has() can tell that one was given.
        std::vector<std::string>& values = line.values[name];
        if (!option->gathers)
            values.clear();
        if (count == 0) {
            if (equals != std::string::npos)
                return refuse("option '--" + name + "' takes no value");
        } else if (equals != std::string::npos && count == 1) {
            // "--name=" stores an empty value: value() then gives the same as for an absent
            // option, and only has() tells them apart.
            values.push_back(word.substr(equals + 1));
        } else if (equals != std::string::npos) {
            return refuse("option '--" + name + "' takes " + std::to_string(count) +
                          " values after a blank (" + std::string(option->valueName) + ")");
        } else {
            for (std::size_t k = 0; k < count; ++k) {
                if (i + 1 >= words.size()) {
                    return refuse(
                        "option '--" + name + "' needs " +
                        (count == 1 ? std::string("a value") : std::to_string(count) + " values") +
                        " (" + std::string(option->valueName) + ")");
                }
                // The next word is taken whatever it looks like, so "--record --help" records to a
                // file called "--help".
                values.push_back(words[++i]);
            }
        }
    }
    // Counted once all words are read, so a bad option is reported before a wrong count.
    const std::size_t n = line.arguments.size();
    if (n < syntax.minArguments || n > syntax.maxArguments)
        return refuse("expects " + countExpected(syntax) + ", was given " + std::to_string(n));
    return line;
}

CommandLine parseCommandLine(const CommandLineSyntax& syntax, int argc, const char* const* argv) {
    std::vector<std::string> words;
    // Skips the program's name; an argc of 0 or 1 leaves no words.
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
    return parseCommandLine(syntax, words);
}

std::string usageText(const CommandLineSyntax& syntax) {
    std::string text = "Usage: ";
    text += syntax.program;
    text += " [OPTION]...";
    if (!syntax.arguments.empty()) {
        text += ' ';
        text += syntax.arguments;
    }
    text += '\n';
    text += syntax.summary;
    text += "\n\nOptions:\n";
    std::vector<Option> all(syntax.options.begin(), syntax.options.end());
    all.push_back(kHelp);
    all.push_back(kVersion);
    std::size_t width = 0;
    for (const Option& o : all) width = std::max(width, optionColumn(o).size());
    for (const Option& o : all) {
        const std::string column = optionColumn(o);
        text += column;
        // width is the longest column, so the subtraction cannot wrap. With columns of 15 and 11
        // characters, the padding is 2 and 6 blanks, and the help texts line up.
        text.append(width + 2 - column.size(), ' ');
        text += o.help;
        text += '\n';
    }
    if (!syntax.epilogue.empty()) {
        text += '\n';
        text += syntax.epilogue;
        text += '\n';
    }
    return text;
}

std::string versionText(std::string_view program) {
    return std::string(program) + " " SHMUP_VERSION;
}

std::optional<int> answerCommandLine(const CommandLineSyntax& syntax, const CommandLine& line) {
    std::string text;
    switch (line.action) {
        case CommandLine::Action::Run:
            return std::nullopt;
        case CommandLine::Action::Help:
            text = usageText(syntax);
            break;
        case CommandLine::Action::Version:
            text = versionText(syntax.program) + "\n";
            break;
        case CommandLine::Action::Refuse:
            return refuseCommandLine(syntax, line.error);
    }
    // The answer can fail like any other output, and says so.
    errno = 0;
    // Output is buffered, so a full disk may show only at the flush.
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        // Kept before the next output call can change errno.
        const int error = errno;
        std::fprintf(stderr, "%s: cannot write the output: %s\n",
                     std::string(syntax.program).c_str(),
                     error != 0 ? std::strerror(error) : "the write failed");
        return 1;
    }
    return 0;
}

int refuseCommandLine(const CommandLineSyntax& syntax, const std::string& why) {
    const std::string program(syntax.program);
    // The reason may quote the user's own words, so it passes through printable first.
    std::fprintf(stderr, "%s: %s (see %s --help)\n", program.c_str(), printable(why).c_str(),
                 program.c_str());
    return 2;
}

}  // namespace shmup
