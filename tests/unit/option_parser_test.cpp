// The command line shared by the programs: a table of lines and what each must give.
#include "option_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"

namespace shmup {
namespace {

using Action = CommandLine::Action;

// A program with one option of each kind and one or two plain arguments.
constexpr Option kOptions[] = {
    {"record", "FILE", "write the keys pressed to FILE"},
    {"floor", "", "do the least"},
};
// The expected texts further down are spelled out from these fields: "Usage: prog", "expects 1 to
// 2 arguments" and the --record and --floor rows. A change here needs the same change there. Help
// and version are not in the options table, yet the parser accepts them and the usage text lists
// them.
constexpr CommandLineSyntax kSyntax{.program = "prog",
                                    .arguments = "OUTPUT [EXTRA]",
                                    .summary = "Does things.",
                                    .options = kOptions,
                                    .minArguments = 1,
                                    .maxArguments = 2,
                                    .epilogue = "More words."};

// Which fields count depends on the action: a Refuse row is checked by its error alone, a Run row
// by arguments, record and floor, and a Help or Version row by the action alone.
struct LineCase {
    const char* name;
    std::vector<std::string> words;
    Action action;
    std::vector<std::string> arguments;  // for a line to run
    // The dash keeps an option that was not given apart from one given an empty value: "--record="
    // yields an empty string, while a line without --record yields "-".
    std::string record;                  // --record's value, or "-" when not given
    bool floor;
    // Compared as a part of the message, so a row may quote just the telling words. A Refuse row
    // needs some text here, because an empty string is found in every message.
    const char* error;  // what a refusal must say
};

class Lines : public ::testing::TestWithParam<LineCase> {};

TEST_P(Lines, GiveTheirAction) {
    const LineCase& c = GetParam();
    // The words hold no program name: {"out"} is already one argument, and an empty list is
    // refused as "was given 0".
    const CommandLine line = parseCommandLine(kSyntax, c.words);
    // Fatal on purpose: with the wrong action the fields compared below would mean nothing. The
    // parser's own message is printed to show why a line was refused.
    ASSERT_EQ(line.action, c.action) << line.error;
    if (c.action == Action::Refuse) {
        EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
        return;
    }
    // Help and Version rows end here, so what the parser collected before it met the option is
    // left open. For {"out", "--help"} the row's empty argument list is not compared with
    // anything.
    if (c.action != Action::Run)
        return;
    EXPECT_EQ(line.arguments, c.arguments);
    // The value is asked for only once has() confirms the option, and the dash stands in
    // otherwise.
    EXPECT_EQ(line.has("record") ? line.value("record") : "-", c.record);
    EXPECT_EQ(line.has("floor"), c.floor);
}

// Words are judged from left to right and the first decisive one settles the line: "--help
// --bogus" gives help, while "--bogus --help" is refused. An option that needs a value takes the
// next word whatever it looks like, so "--record --help out" runs with the value "--help". Names
// must be unique within the table, since they become test names.
INSTANTIATE_TEST_SUITE_P(
    Table, Lines,
    ::testing::Values(
        LineCase{"oneArgument", {"out"}, Action::Run, {"out"}, "-", false, ""},
        LineCase{"twoArguments", {"out", "more"}, Action::Run, {"out", "more"}, "-", false, ""},
        LineCase{"help", {"--help"}, Action::Help, {}, "", false, ""},
        LineCase{"shortHelp", {"-h"}, Action::Help, {}, "", false, ""},
        LineCase{"version", {"--version"}, Action::Version, {}, "", false, ""},
        // No file is written for --help, whatever else the line holds.
        LineCase{"helpBeforeTheArguments", {"--help", "out"}, Action::Help, {}, "", false, ""},
        LineCase{"helpAfterTheArguments", {"out", "--help"}, Action::Help, {}, "", false, ""},
        LineCase{"helpBeforeABadOption", {"--help", "--bogus"}, Action::Help, {}, "", false, ""},
        LineCase{"badOptionBeforeHelp",
                 {"--bogus", "--help"},
                 Action::Refuse,
                 {},
                 "",
                 false,
                 "unknown option '--bogus'"},
        LineCase{"unknownOption",
                 {"out", "--bogus"},
                 Action::Refuse,
                 {},
                 "",
                 false,
                 "unknown option '--bogus'"},
        LineCase{"unknownShortOption",
                 {"-x", "out"},
                 Action::Refuse,
                 {},
                 "",
                 false,
                 "unknown option '-x'"},
        LineCase{"unknownOptionWithValue",
                 {"--bogus=1", "out"},
                 Action::Refuse,
                 {},
                 "",
                 false,
                 "unknown option '--bogus'"},
        LineCase{"noArgument",
                 {},
                 Action::Refuse,
                 {},
                 "",
                 false,
                 "expects 1 to 2 arguments, was given 0"},
        LineCase{"tooManyArguments", {"a", "b", "c"}, Action::Refuse, {}, "", false, "was given 3"},
        // After "--" a word that looks like an option is a file's name.
        LineCase{"dashDashEndsOptions", {"--", "--help"}, Action::Run, {"--help"}, "-", false, ""},
        LineCase{"dashAloneIsAnArgument", {"-"}, Action::Run, {"-"}, "-", false, ""},
        LineCase{"valueAfterTheOption",
                 {"--record", "keys.txt", "out"},
                 Action::Run,
                 {"out"},
                 "keys.txt",
                 false,
                 ""},
        LineCase{"valueAfterEquals",
                 {"out", "--record=keys.txt"},
                 Action::Run,
                 {"out"},
                 "keys.txt",
                 false,
                 ""},
        LineCase{
            "emptyValueAfterEquals", {"out", "--record="}, Action::Run, {"out"}, "", false, ""},
        LineCase{"valueThatLooksLikeAnOption",
                 {"--record", "--help", "out"},
                 Action::Run,
                 {"out"},
                 "--help",
                 false,
                 ""},
        LineCase{"lastValueWins",
                 {"--record=a", "--record=b", "out"},
                 Action::Run,
                 {"out"},
                 "b",
                 false,
                 ""},
        LineCase{"missingValue",
                 {"out", "--record"},
                 Action::Refuse,
                 {},
                 "",
                 false,
                 "option '--record' needs a value (FILE)"},
        LineCase{"switch", {"--floor", "out"}, Action::Run, {"out"}, "-", true, ""},
        LineCase{"switchGivenAValue",
                 {"--floor=yes", "out"},
                 Action::Refuse,
                 {},
                 "",
                 false,
                 "option '--floor' takes no value"}),
    testing::CaseName{});

TEST(Usage, ShowsTheLineEveryOptionAndTheEpilogue) {
    const std::string text = usageText(kSyntax);
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix and not merely that the text occurs.
    EXPECT_EQ(text.rfind("Usage: prog [OPTION]... OUTPUT [EXTRA]\nDoes things.\n", 0), 0u) << text;
    // The spaces are part of the check: descriptions start in one column, two spaces after the
    // longest entry. "--record FILE" has 13 characters and 2 spaces, "--floor" has 7 and 8. Each
    // row is searched for on its own, so their order is not tested.
    for (const char* row : {"  --record FILE  write the keys pressed to FILE\n",
                            "  --floor        do the least\n", "  --help         show this help",
                            "  --version      show the version", "\nMore words.\n"}) {
        EXPECT_NE(text.find(row), std::string::npos) << row << " in\n" << text;
    }
}

TEST(Answer, HelpAndVersionOnStandardOutputARefusalOnStandardError) {
    struct Row {
        Action action;
        int status;
        std::string out;
        std::string err;
    };
    // The error is the bare reason. The answer adds the program name before it and the hint about
    // --help after it, as the last row below expects.
    CommandLine refused;
    refused.action = Action::Refuse;
    refused.error = "unknown option '--bogus'";
    // The version row joins SHMUP_VERSION to its neighbours as string literals, so the expectation
    // follows the version being built.
    const Row rows[] = {
        {Action::Help, 0, usageText(kSyntax), ""},
        {Action::Version, 0, "prog " SHMUP_VERSION "\n", ""},
        {Action::Refuse, 2, "",
         "prog: unknown option '--bogus' (see prog --help)\n"},
    };
    for (const Row& row : rows) {
        CommandLine line = row.action == Action::Refuse ? refused : CommandLine{};
        line.action = row.action;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // Both streams are captured around this one call, so text sent to the wrong stream shows
        // up as a mismatch in both comparisons.
        const auto status = answerCommandLine(kSyntax, line);
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        // Checked before the status is dereferenced, and after both captures have been fetched, so
        // that leaving the test here leaves no stream redirected.
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, row.status);
        EXPECT_EQ(out, row.out);
        EXPECT_EQ(err, row.err);
    }
    // An empty result tells the caller that nothing was answered and the program should go on. It
    // differs from status 0, which means help or version was printed.
    EXPECT_FALSE(answerCommandLine(kSyntax, CommandLine{}).has_value()) << "a line to run";
}

}  // namespace
}  // namespace shmup
