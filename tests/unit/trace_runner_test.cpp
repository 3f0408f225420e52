// The trace runner: its command line, its files and output, and the lines it prints.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>

#include "script_stamp.h"
#include "temp_file.h"
#include "trace_json.h"
#include "trace_runner.h"
#include "trace_runs.h"

namespace shmup::testing {
namespace {

// The problem is a part of the message, not all of it, which lets a case leave out the path of the
// temporary folder.
struct BadArguments {
    const char* name;
    std::string args;
    const char* problem;
};

TEST(TraceArguments, BadOnesPrintOneLineAndExitWith2) {
    TempFolder folder;
    // A complete and valid command line, so that whatever a case adds to it is the only thing
    // wrong.
    const std::string ok = "--outer 100 100 --client 100 100 --ticks 1";
    const std::string badKeys = folder.write("bad.keys", "1 32\nfive 32\n");
    const std::string longLine = folder.write("long.keys", std::string(5000, '1') + " 32\n");
    // The length of 6 is needed because a string made from a bare literal would end at the zero
    // byte. The literal is in two pieces because \0 followed by 2 would be read as the single
    // octal escape \02.
    const std::string nul = folder.write("nul.keys", std::string("1 3\0"
                                                                 "2\n",
                                                                 6));
    // Split for a similar reason: a hexadecimal escape takes in all the hex digits that follow,
    // and the 5 would become part of \xBF.
    const std::string bom = folder.write("bom.keys",
                                         "\xEF\xBB\xBF"
                                         "5 32\n");
    // A good key file without a recording's first line: fine for --keys, refused by --replay.
    const std::string plainKeys = folder.write("plain.keys", "1 32\n");
    const std::string fifo = folder.path("fifo.keys");
    // Opening a pipe that nobody writes to normally waits for a writer, so this case also shows
    // that the program refuses it instead of hanging. If the pipe could not be made, the case
    // would only test a missing file.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // In valueMissingInTheMiddle, --outer takes 100 and --client as its two values, which leaves
    // the next two numbers over: hence "was given 2". 1e3 is refused because sizes must be plain
    // whole numbers.
    const BadArguments cases[] = {
        {"none", "", "--outer W H is required"},
        {"unknown", ok + " --fast", "unknown option '--fast' (see shmup-trace --help)"},
        {"missingValue", "--outer 100 100 --client 100 100 --ticks", "'--ticks' needs a value (N)"},
        {"valueMissingInTheMiddle", "--outer 100 --client 100 100 --ticks 1",
         "expects no arguments, was given 2"},
        {"nonNumeric", "--outer 100 100 --client 1e3 100 --ticks 1", "not \"1e3\""},
        {"zeroSize", "--outer 0 100 --client 100 100 --ticks 1", "must be more than 0"},
        {"negativeSize", "--outer 100 100 --client 100 -5 --ticks 1", "must be more than 0"},
        {"hugeSize", "--outer 100 100000000000 --client 100 100 --ticks 1",
         "must be at most 1000000"},
        {"noTicks", "--outer 100 100 --client 100 100", "--ticks N is required"},
        {"tooManyTicks", "--outer 100 100 --client 100 100 --ticks 99999999999999999999",
         "out of range"},
        {"fractionalSeed", ok + " --seed 1.5", "not \"1.5\""},
        {"missingScript", ok + " --script " + folder.path("nope.dat"), "nope.dat"},
        {"emptyScript", ok + " --script ''", "--script needs a file name"},
        {"emptyKeys", ok + " --keys ''", "--keys needs a file name"},
        {"missingKeys", ok + " --keys " + folder.path("nope.keys"),
         "nope.keys\": No such file or directory"},
        {"keysFolder", ok + " --keys " + folder.path(""), "it is a folder"},
        {"keysPipe", ok + " --keys " + fifo, "fifo.keys\": it is not a regular file"},
        {"keysDevice", ok + " --keys /dev/zero", "/dev/zero\": it is not a regular file"},
        {"malformedKeys", ok + " --keys " + badKeys, "bad.keys: key file line 2"},
        {"longLine", ok + " --keys " + longLine, "line 1: longer than 1024 bytes"},
        {"nulInKeys", ok + " --keys " + nul, "not \"3\\x002\""},
        {"escInPath", ok + " --keys '" + folder.path("\x1b[31mred") + "'", "\\x1b[31mred"},
        {"escInOption", ok + " '--\x1b]0;title\x07'", "'--\\x1b]0;title\\x07'"},
        // Invisible, but not to the message: a byte-order mark, a right-to-left override.
        {"byteOrderMarkInKeys", ok + " --keys " + bom,
         "not \"\\xef\\xbb\\xbf"
         "5\""},
        {"bidiInOption",
         ok + " '--\xE2\x80\xAE"
              "evil'",
         "'--\\xe2\\x80\\xae"
         "evil'"},
        {"replayAndOuter", "--replay " + plainKeys + " --outer 1 1",
         "--replay takes --outer from the recording"},
        {"replayAndKeys", "--keys " + plainKeys + " --replay " + plainKeys,
         "--replay takes --keys from the recording"},
        {"replayAndSeed", "--replay " + plainKeys + " --seed 1",
         "--replay takes --seed from the recording"},
        {"replayNoFile", "--replay", "'--replay' needs a value (FILE)"},
        {"replayPlainKeys", "--replay " + plainKeys, "plain.keys: not a recording"},
        {"replayMissing", "--replay " + folder.path("nope.events"),
         "nope.events\": No such file or directory"},
    };
    for (const BadArguments& c : cases) {
        // The arguments are one command line with shell quoting, so '' in a case arrives as an
        // empty argument.
        const BinaryRun r = runBinary(folder, c.args);
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_TRUE(r.out.empty()) << c.name;
        EXPECT_NE(r.err.find(c.problem), std::string::npos) << c.name << ": " << r.err;
        // One line, and nothing in it that a terminal would act on.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
        // Every byte below 0x20 but the newline is refused, so an escape byte from a path or
        // option has to come out spelled as \x1b. Where char is signed, bytes from 0x80 up are
        // negative and are let through by ch < 0.
        EXPECT_TRUE(std::all_of(r.err.begin(), r.err.end(),
                                [](char ch) { return ch == '\n' || ch < 0 || ch >= 0x20; }))
            << c.name << ": " << r.err;
    }
}

// Each number differs from the others and --client comes before --outer, so a mix-up of the fields
// or a reliance on their order would show.
TEST(TraceArguments, ParsesEveryOption) {
    const TraceOptions o =
        parseTraceArguments({"--ticks", "7", "--client", "30", "40", "--outer", "10", "20",
                             "--seed", "-3", "--script", "s", "--keys", "k", "--calls"});
    EXPECT_EQ(o.action, TraceOptions::Action::trace);
    EXPECT_EQ(o.W, 10);
    EXPECT_EQ(o.H, 20);
    EXPECT_EQ(o.CW, 30);
    EXPECT_EQ(o.CH, 40);
    EXPECT_EQ(o.ticks, 7);
    // The value begins with a dash and must still be taken as the seed, not as another option.
    EXPECT_EQ(o.seed, -3);
    EXPECT_EQ(o.scriptPath, "s");
    EXPECT_EQ(o.keysPath, "k");
    EXPECT_TRUE(o.calls);
}

TEST(TraceArguments, HelpAndVersionPrintOnStandardOutputAndNoTrace) {
    TempFolder folder;
    // "--ticks x" would be an error in a trace, but --help wins over it and the exit status is 0.
    const BinaryRun help = runBinary(folder, "--outer 100 100 --help --ticks x");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: shmup-trace [OPTION]...\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--keys FILE"), std::string::npos);
    // No line of a trace may follow the help, although a window size was given.
    EXPECT_EQ(help.out.find("\"tick\""), std::string::npos);
    EXPECT_EQ(help.err, "");

    const BinaryRun version = runBinary(folder, "--version");
    EXPECT_EQ(version.status, 0);
    // The whole output is compared, so the version stands alone on one line.
    EXPECT_EQ(version.out, "shmup-trace " SHMUP_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

struct FullOutput {
    const char* name;
    std::string args;
};

// Nothing on a full device is ever read: the run stops at once, and says why.
TEST(TraceOutput, AWriteErrorStopsTheRunWithItsReason) {
    TempFolder folder;
    // A valid window, so that the full device is the only thing that can stop these runs.
    const std::string window = "--outer 9600 7200 --client 9600 6400";
    // A trillion ticks could not finish in a test's time, so endlessRun passes only if the run
    // ends at the failed write. The other two print little, which may sit in a buffer until the
    // end, so there the error may not appear before the last flush.
    const FullOutput cases[] = {
        {"shortRun", window + " --ticks 3"},
        {"endlessRun", window + " --ticks 1000000000000"},
        {"help", "--help"},
    };
    for (const FullOutput& c : cases) {
        // The third argument is where standard output goes. On /dev/full each write fails with "No
        // space left on device".
        const BinaryRun r = runBinary(folder, c.args, "/dev/full");
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err, "shmup-trace: cannot write the output: No space left on device\n")
            << c.name;
    }
}

TEST(Trace, PrintsTickZeroAndEveryTickWithItsCalls) {
    TempFolder folder;
    // The sizes are in twips; fields not named here keep their defaults. The run is made inside
    // the test by traceLines(), without starting the program.
    TraceOptions o{.W = 28800, .H = 16200, .CW = 28800, .CH = 15345, .ticks = 2, .calls = true};
    // Key 32 at tick 2 is the shot that the checks on the last line look for.
    o.keysPath = folder.write("k", "2 32\n");
    const auto lines = traceLines(o);
    ASSERT_EQ(lines.size(), 3u);
    // Compared from the start of the line, which fixes the order of the first fields and the way
    // numbers are written: 13357.5 with its fraction, 14700 without one.
    EXPECT_EQ(
        lines[0].rfind(
            "{\"tick\":0,\"shipX\":13357.5,\"shipY\":14700,\"shipDir\":\"None\",\"laserState\":0,",
            0),
        0u)
        << lines[0];
    // These may stand anywhere in the line, but the last part ends in the closing brace, so the
    // calls must come last. Tick 0 has only calls that set things up and draws nothing yet. The y
    // list shows rows of one to five invaders: 1000 once, 1665 twice, up to 4060 five times.
    for (const char* part :
         {"\"laserColour1\":\"#000000\"",
          "\"rowDir\":[\"LEFT\",\"RIGHT\",\"LEFT\",\"RIGHT\",\"LEFT\"]",
          "\"x\":[13830,10230,17430,21030,13830,6630,22470,16710,10950,5190,23430,18630,13830,9030,"
          "4230]",
          "\"y\":[1000,1665,1665,2330,2330,2330,3145,3145,3145,3145,4060,4060,4060,4060,4060]",
          "\"hitFlags\":[]", "\"exploding\":false", "\"echo\":[]",
          "\"calls\":[[\"timerStart\"],[\"clear\"],[\"keyPreview\"],[\"centrePanel\"]]}"}) {
        EXPECT_NE(lines[0].find(part), std::string::npos) << part;
    }
    EXPECT_NE(lines[1].find("[\"circle\","), std::string::npos);
    EXPECT_NE(lines[1].find("[\"sprite\",\"SHIP\",13357.5,14700]"), std::string::npos);
    // The shot before tick 2 hits row E's middle invader, which starts a level under the nose.
    EXPECT_NE(
        lines[2].find("\"calls\":[[\"sound\"],[\"line\",14419.5,14700,14420,4060,\"#000000\"]"),
        std::string::npos)
        << lines[2];
    // Invaders are counted from 1 here: the thirteenth x in the list of tick 0 is 13830, the
    // middle one of the last five.
    EXPECT_NE(lines[2].find("\"hitFlags\":[13]"), std::string::npos);
    EXPECT_NE(lines[2].find("[\"patch\",13630,4060]"), std::string::npos);
}

TEST(Trace, FollowsFromTheSeedAndEchoesTheScript) {
    TempFolder folder;
    TraceOptions o{.W = 9600, .H = 7200, .CW = 9570, .CH = 6735, .ticks = 300, .seed = 12345};
    o.scriptPath = folder.write("demo.dat", "left,fire\n\"a\\\"b\",right\n");
    const auto first = traceLines(o);
    // Two runs with the same options must agree line for line, which is what makes a recorded seed
    // worth keeping; another seed must change something.
    EXPECT_EQ(traceLines(o), first);
    o.seed = 54321;
    EXPECT_NE(traceLines(o), first);
    EXPECT_NE(first[1].find("\"echo\":[\"LEFT\"]"), std::string::npos) << first[1];
    // The tick that echoes this item is not fixed by the test; it only has to turn up in one of
    // the 300.
    bool escaped = false;
    for (const auto& line : first)
        escaped |= line.find("\"echo\":[\"A\\\\\"]") != std::string::npos;
    EXPECT_TRUE(escaped) << "a backslash in an item is escaped in the JSON";
}

TEST(Trace, RunsTwentyThousandTicksOnFullHd) {
    TraceOptions o{.W = 28800, .H = 16200, .CW = 28800, .CH = 15345, .ticks = 20000};
    const auto lines = traceLines(o);
    // One line for each tick and one for tick 0, with none lost over a long run.
    ASSERT_EQ(lines.size(), 20001u);
    // The comma after the number makes sure that it ends there and is not the start of a longer
    // one.
    EXPECT_NE(lines.back().find("\"tick\":20000,"), std::string::npos);
}

TEST(Trace, PrintsTicksPastTwoToThe31InFull) {
    std::string line;
    // The line is built directly from an empty state, since playing up to such a tick would take
    // far too long. Cut to 32 signed bits, 3000000000 would be printed as -1294967296.
    appendTraceLine(line, 3000000000, GameState{}, 0, {}, nullptr);
    EXPECT_EQ(line.rfind("{\"tick\":3000000000,", 0), 0u) << line.substr(0, 40);
}

// A recording replayed by itself runs as its first line's arguments and its "# ticks" say.
TEST(Replay, ARecordingRunsAsItsFirstLineAndTicksSay) {
    TempFolder folder;
    // A name with a space, a quote, a dollar sign and a newline: the recording's first line has to
    // quote it so that it stays one line and is read back exactly.
    const std::string script = folder.write("it's a $cript\nhere.dat", "left,fire,right\n");
    const WindowSizes sizes{9600, 7200, 9570, 6735};
    // A new seed, two keys and a resize, so the replay has to follow each of these kinds of event
    // at its tick.
    const std::string events = "2 reseed 99\n3 32\n5 37\n6 size 9000 7000 8970 6535\n";
    const std::string recording = folder.write(
        "run.events", recordingHeaderLine(sizes, 4242, script) + "\n" + events +
                          "# ticks 8\n# final {}\n");
    // The same run spelled out by hand: the sizes, seed and script from the first line, the ticks
    // from the closing line, and the events as a plain key file. The replay must match it.
    TraceOptions given{.W = 9600, .H = 7200, .CW = 9570, .CH = 6735, .ticks = 8, .seed = 4242};
    given.scriptPath = script;
    given.keysPath = folder.write("plain.keys", events);
    const auto expected = traceLines(given);
    ASSERT_EQ(expected.size(), 9u);

    // No --ticks is given here, so the 8 has to come from the recording's "# ticks" line.
    const TraceOptions replay = parseTraceArguments({"--replay", recording});
    EXPECT_EQ(traceLines(replay), expected);
    // --ticks stops it earlier.
    const auto shorter = traceLines(parseTraceArguments({"--ticks", "4", "--replay", recording}));
    // Stopping at tick 4 must give the first five lines, 0 to 4, unchanged: a shorter run is a
    // plain beginning of the longer one.
    EXPECT_EQ(shorter, std::vector<std::string>(expected.begin(), expected.begin() + 5));

    // The real program, for its exit status and a quiet standard error.
    const BinaryRun r = runBinary(folder, "--replay " + recording);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // traceLines() gives lines without their newlines; they are put back so that the program's
    // whole output can be compared.
    std::string all;
    for (const auto& line : expected) all += line + "\n";
    EXPECT_EQ(r.out, all);
}

struct EndsEarly {
    const char* name;
    std::string args;
    // Counted by newlines, so it includes tick 0.
    std::size_t lines;
    const char* said;  // on standard error; empty for nothing
};

// A recording that ended early is replayed as far as it goes, with one line saying so.
TEST(Replay, ARecordingThatEndedEarlySaysWhereAndPlaysWhatItHolds) {
    TempFolder folder;
    // No script: the first line names none.
    const std::string start = "# shmup-trace --outer 9600 7200 --client 9570 6735 --seed 1\n";
    // No newline at the end: "210 3" could be the start of "210 32", so it cannot be trusted to be
    // a whole event.
    const std::string cut = folder.write("cut.events", start + "2 32\n4 37\n210 3");
    // The same events with each line complete; only the closing lines are missing.
    const std::string open = folder.write("open.events", start + "2 32\n4 37\n");
    // A key file written by hand also lacks its last newline, but it has no recording's first
    // line, so its last event counts and nothing is said.
    const std::string plain = folder.write("plain.keys", "2 32\n4 37");
    const std::string window = "--outer 9600 7200 --client 9570 6735 --seed 1 --ticks 6 --keys ";
    // A replay without a "# ticks" line stops at the last whole event, tick 4, and prints five
    // lines. The same file given to --keys runs for the 6 ticks asked for, and prints seven.
    const EndsEarly cases[] = {
        {"replayCut", "--replay " + cut, 5,
         "ends early, at tick 4, without its closing \"# ticks\" and \"# final\" lines, and "
         "its last line \"210 3\", cut short, is left out; replaying what it holds"},
        {"replayOpen", "--replay " + open, 5,
         "ends early, at tick 4, without its closing \"# ticks\" and \"# final\" lines; "
         "replaying what it holds"},
        {"keysCut", window + cut, 7, "ends early, at tick 4"},
        {"plainKeys", window + plain, 7, ""},
    };
    std::vector<std::string> outs;
    for (const EndsEarly& c : cases) {
        SCOPED_TRACE(c.name);
        const BinaryRun r = runBinary(folder, c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), c.lines);
        if (*c.said == '\0') {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_EQ(r.err.rfind("shmup-trace: the recording \"", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        }
        // Kept in the order of the cases, which the comparisons after the loop refer to by index;
        // a new case belongs at the end.
        outs.push_back(r.out);
    }
    // The cut line is not replayed: the same run as the file without it.
    EXPECT_EQ(outs[0], outs[1]);
    // Used as a key file, the cut recording plays the same keys as the plain one: its first line
    // and its unfinished last line add nothing.
    EXPECT_EQ(outs[2], outs[3]);
}

// A recording keeps its script's size and checksum; a replay of it refuses, in one line and
// with exit status 2, a script that has changed since, even to one of the same size, or gone.
TEST(Replay, AScriptChangedSinceTheRecordingIsRefused) {
    TempFolder folder;
    // 64-bit FNV-1a of "a", as published.
    EXPECT_EQ(scriptStamp(folder.write("a.dat", "a")), "1:af63dc4c8601ec8c");
    // A file that is not there has no stamp, which is not the same as the stamp of an empty file.
    EXPECT_EQ(scriptStamp(folder.path("nope.dat")), std::nullopt);

    const std::string script = folder.write("demo.dat", "left,fire,right\n");
    const std::string stamp = scriptStamp(script).value();
    const std::string header = recordingHeaderLine({9600, 7200, 9570, 6735}, 7, script, stamp);
    std::istringstream in(header + "\n# ticks 3\n# final {}\n");
    // The stamp written into the first line has to come back unchanged when the file is parsed.
    EXPECT_EQ(parseEventFile(in, 3).arguments->scriptStamp, stamp);
    const std::string recording =
        folder.write("run.events", header + "\n1 32\n# ticks 3\n# final {}\n");
    // The check on the untouched script: it shows that the refusals below come from the change and
    // not from the recording itself.
    EXPECT_EQ(runBinary(folder, "--replay " + recording).status, 0);

    // Both "left,fire,right" and "right,fire,left" with their newline are 16 bytes long, so in
    // sameSize only the checksum can tell them apart.
    const struct {
        const char* name;
        std::optional<std::string> script;  // none: removed
        const char* said;
    } cases[] = {
        {"sameSize", "right,fire,left\n", "has changed since the run was recorded"},
        {"longer", "left,fire,right,fire\n", "has changed since the run was recorded"},
        {"gone", std::nullopt, "is gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The script is changed or removed at the very path that the recording names, while the
        // recording itself stays as it was.
        if (c.script)
            folder.write("demo.dat", *c.script);
        else
            std::filesystem::remove(script);
        // The stamp can reach the program in two ways, from the recording's first line or by
        // --script-stamp, and both must lead to the same refusal.
        for (const std::string& args :
             {"--replay " + recording, "--outer 9600 7200 --client 9570 6735 --ticks 3 --script " +
                                           script + " --script-stamp " + stamp}) {
            const BinaryRun r = runBinary(folder, args);
            EXPECT_EQ(r.status, 2) << args;
            // Empty output means that the script was checked before tick 0 was printed.
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        }
    }
}

}  // namespace
}  // namespace shmup::testing
