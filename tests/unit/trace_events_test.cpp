// The trace runner's event file: its three forms, and what a resize and a seed do to a run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <sstream>

#include "seeds.h"
#include "sprites.h"
#include "temp_file.h"
#include "trace_runner.h"
#include "trace_runs.h"

namespace shmup::testing {
namespace {

// Later than the events these tests expect to keep, so nothing is dropped unless a test passes a
// smaller last tick.
constexpr long long kAnyTick = 1000000;

TraceEvents parse(const std::string& text, long long lastTick = kAnyTick) {
    std::istringstream in(text);
    return parseKeyFile(in, lastTick);
}
std::vector<TraceEvent> listed(const std::string& text, long long lastTick = kAnyTick) {
    return parse(text, lastTick).list();
}

TEST(KeyFile, ListsEventsByTickEachTicksInFileOrder) {
    // The text mixes what the reader must put up with: a blank line, a CR LF ending, runs of
    // spaces, a tab, an indented comment, a comment of 5000 bytes and a last line with no line
    // end.
    const std::vector<TraceEvent> events = listed(
        "# events\n\n3 32\r\n1   37\n3 size 9600 7200 9570 6735\n0 reseed -5\n"
        "3\treseed 16777217\n3 39\n   # indented comment\n2 39\n#" +
        std::string(5000, 'x') + "\n4 32");
    const std::vector<TraceEvent> expected = {
        {0, Reseed{-5}},
        {1, KeyPress{37}},
        {2, KeyPress{39}},
        {3, KeyPress{32}},
        {3, Resize{9600, 7200, 9570, 6735}},
        {3, KeyPress{39}},
        {3, Reseed{16777217}},
        {4, KeyPress{32}},
    };
    EXPECT_EQ(events, expected);
}

// The last tick itself is kept: with 5 as the limit, the press at 5 stays and the events at 6, 7
// and 9 go.
TEST(KeyFile, KeepsOnlyEventsUpToTheLastTickButChecksThemAll) {
    EXPECT_EQ(listed("1 32\n5 37\n6 39\n9 reseed 1\n7 size 1 1 1 1\n", 5),
              (std::vector<TraceEvent>{{1, KeyPress{32}}, {5, KeyPress{37}}}));
    // The bad line lies past the last tick and is still refused, so a short run does not hide a
    // broken file.
    EXPECT_THROW(parse("1 32\n6 x\n", 5), UsageError);
}

// Shared by the key file and recording tests. The problem is a part of the expected message, not
// all of it.
struct BadLine {
    const char* name;
    std::string text;
    const char* problem;
};

TEST(KeyFile, ABadLineNamesItsNumberAndTheProblem) {
    const char* form = "expected \"T KEYCODE\", \"T size W H CW CH\" or \"T reseed S\"";
    const BadLine cases[] = {
        {"pressAtZero", "0 32", "the tick must be 1 or more"},
        {"resizeAtZero", "0 size 1 1 1 1", "the tick must be 1 or more"},
        {"seedBeforeZero", "-1 reseed 3", "the tick must be 0 or more"},
        {"tickTooBig", "99999999999999999999 32", "the tick is out of range"},
        {"tickNotNumber", "x 1", "the tick must be a whole number, not \"x\""},
        {"tickOnly", "1", form},
        {"threeNumbers", "1 2 3", form},
        {"keyCodeTooBig", "1 40000", "the key code (-32768 to 32767) is out of range"},
        {"sizeMissingOne", "1 size 10 10 10", form},
        {"sizeOneTooMany", "1 size 10 10 10 10 10", form},
        {"sizeCapitalised", "1 Size 10 10 10 10", form},
        {"sizeZero", "1 size 10 10 10 0", "the size CH must be more than 0"},
        {"sizeTooBig", "1 size 1000001 10 10 10", "the size W must be at most 1000000"},
        {"sizeFraction", "1 size 10 10.5 10 10", "the size H must be a whole number"},
        {"reseedNoSeed", "1 reseed", form},
        {"reseedTwoSeeds", "1 reseed 1 2", form},
        {"reseedFraction", "1 reseed 1.5", "the seed must be a whole number"},
        {"afterGoodLines", "# fine\n1 32\n\n2 x", "line 4: the key code"},
        {"longLine", "1 " + std::string(2000, ' ') + "32", "longer than 1024 bytes"},
    };
    for (const BadLine& c : cases) {
        try {
            parse(c.text);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const UsageError& e) {
            const std::string message = e.what();
            // rfind with position 0 can match only at the start, so this checks the message's
            // prefix.
            EXPECT_EQ(message.rfind("key file line ", 0), 0u) << c.name << ": " << message;
            EXPECT_NE(message.find(c.problem), std::string::npos) << c.name << ": " << message;
        }
    }
}

// A tiny reader of the trace's JSON: the numbers of one key.
std::vector<double> numbers(const std::string& line, const std::string& key) {
    const auto at = line.find("\"" + key + "\":");
    EXPECT_NE(at, std::string::npos) << key;
    // The 3 covers the key's two quotes and the colon: for shipX the value starts 5 + 3 = 8
    // characters after the opening quote.
    std::istringstream in(line.substr(at + key.size() + 3));
    if (line[at + key.size() + 3] == '[')
        in.get();
    std::vector<double> values;
    // An array ends at its bracket, which is not a comma. A single number followed by a comma goes
    // round once more, and the quote of the next key then fails to read as a number, which leaves
    // just the one value.
    for (double v; in >> v;) {
        values.push_back(v);
        if (in.get() != ',')
            break;
    }
    return values;
}
double number(const std::string& line, const std::string& key) {
    const auto v = numbers(line, key);
    // NaN equals nothing, itself included, so an EXPECT_EQ on a value that could not be read
    // fails.
    return v.empty() ? std::nan("") : v.front();
}

using Lines = std::vector<std::string>;

struct ResizeCase {
    const char* name;
    const char* moreEvents;
    std::function<void(const Lines&)> check;
};

// A 1080p window made 640x480 before tick 5.
TEST(ResizeEvent, EveryRuleReadsTheNewSizes) {
    const double CH = 6735, W = 9600, H = 7200;
    // The right bound moves with the outer width, from 28800 - 1700 = 27100 to 9600 - 1700 = 7900.
    // The press of 39 shares tick 5 with the resize, so that one step must already stop at 7900.
    const ResizeCase cases[] = {
        {"shipOnTheNewBottomEdge", "",
         [&](const Lines& l) { EXPECT_EQ(number(l[5], "shipY"), CH - ShipH); }},
        {"shipKeepsItsColumn", "",
         [](const Lines& l) { EXPECT_EQ(number(l[5], "shipX"), number(l[4], "shipX")); }},
        {"clearedAndPanelCentredFirst", "",
         [](const Lines& l) {
             // The match starts at the opening of the call list, so these two calls must come
             // before whatever else the tick paints.
             EXPECT_NE(l[5].find("\"calls\":[[\"clear\"],[\"centrePanel\"],"), std::string::npos)
                 << l[5];
             EXPECT_EQ(l[4].find("centrePanel"), std::string::npos);
         }},
        {"shipStopsAtTheNewRightBound", "5 39\n",
         [&](const Lines& l) { EXPECT_EQ(number(l[5], "shipX"), W - 1700); }},
        {"starsWrapAtTheNewHeight", "",
         [&](const Lines& l) {
             // The test needs a star that only the new height can wrap. Below 16200 - 500 = 15700,
             // a fall of up to 500 does not reach the old height, so a star at 8000 with speed 300
             // would stand at 8300 under the old rule and fail the check that follows.
             const auto before = numbers(l[4], "starY");
             ASSERT_TRUE(std::any_of(before.begin(), before.end(), [&](double y) {
                 return y >= H && y < 16200 - 500;
             })) << "a star that falls on past the new height without the wrap";
             for (double y : numbers(l[5], "starY")) EXPECT_LT(y, H);
         }},
    };
    TempFolder folder;
    for (const ResizeCase& c : cases) {
        // The calls are switched on because one case looks for them in the line of tick 5.
        TraceOptions o{.W = 28800, .H = 16200, .CW = 28800, .CH = 15345, .ticks = 6, .calls = true};
        // The resize is written ahead of the case's own events, so a key at tick 5 acts on the new
        // sizes.
        o.keysPath =
            folder.write("keys", std::string("5 size 9600 7200 9570 6735\n") + c.moreEvents);
        const Lines lines = traceLines(o);
        ASSERT_EQ(lines.size(), 7u) << c.name;
        SCOPED_TRACE(c.name);
        c.check(lines);
    }
}

// Works out the expected state on a separate generator: the seed, moved on by the given number of
// draws.
std::uint32_t stateAfter(std::int64_t seed, int draws) {
    Lcg24 r(seed);
    for (int i = 0; i < draws; ++i) r.Rnd();
    return r.state();
}

struct Reseeding {
    long long tick;
    std::uint32_t state;  // after the reseed; a draw follows each
};
struct ReseedCase {
    const char* name;
    const char* events;
    std::vector<Reseeding> reseeds;
};

TEST(ReseedEvent, EachReseedTakesTheNextSeedOfItsTick) {
    constexpr std::int64_t kStart = 1000;
    // Seeds count modulo 2^24: 16777316 - 16777216 = 100, and -1 becomes 16777215. In
    // "unusedOnesLapse" tick 2 takes only the 5, and tick 3 must not be handed the 6 left over, so
    // the state is still that of 5 after one draw.
    const ReseedCase cases[] = {
        {"modulo2To24", "3 reseed 16777316\n", {{3, 100}}},
        {"negativeWraps", "3 reseed -1\n", {{3, 16777215}}},
        {"inFileOrder", "2 reseed 5\n1 reseed 9\n2 reseed 7\n", {{1, 9}, {2, 5}, {2, 7}}},
        {"noneLeftKeepsTheState", "2 reseed 5\n", {{2, 5}, {2, stateAfter(5, 1)}}},
        {"noneForTheTick", "1 reseed 5\n", {{2, kStart}}},
        {"unusedOnesLapse", "2 reseed 5\n2 reseed 6\n", {{2, 5}, {3, stateAfter(5, 1)}}},
    };
    for (const ReseedCase& c : cases) {
        const TraceEvents events = parse(c.events);
        RecordedSeeds seeds(events);
        Lcg24 random(kStart);
        for (const Reseeding& r : c.reseeds) {
            // No seed for the tick means the generator simply goes on from where it was.
            if (const auto seed = seeds.seedFor(r.tick))
                random.seedFrom(*seed);
            EXPECT_EQ(random.state(), r.state) << c.name << " at tick " << r.tick;
            // The draw moves the state off the seed, so the next row can tell a fresh reseed from
            // one that did not happen.
            random.Rnd();
        }
    }
}

TEST(ReseedEvent, SeedsTheFirstLayoutAtTickZeroAndTheScriptsWaitLater) {
    TempFolder folder;
    TraceOptions o{.W = 9600, .H = 7200, .CW = 9570, .CH = 6735, .ticks = 1};
    o.scriptPath = folder.write("script.dat", "left\n");
    const Lines plain = traceLines(o);

    o.keysPath = folder.write("zero.keys", "0 reseed 16781458\n");  // 4242 + 2^24
    const Lines zero = traceLines(o);
    TraceOptions seeded = o;
    // This run has no key file and gets 4242 as its own seed. Its starting line must equal that of
    // the run reseeded at tick 0, since 16781458 - 16777216 = 4242.
    seeded.keysPath.reset();
    seeded.seed = 4242;
    EXPECT_NE(zero[0], plain[0]);
    EXPECT_EQ(zero[0], traceLines(seeded)[0]);

    // The script reseeds after "left", before drawing its wait.
    o.keysPath = folder.write("one.keys", "1 reseed 77\n1 reseed 78\n");
    const Lines one = traceLines(o);
    // A reseed at tick 1 comes too late to touch the starting layout.
    EXPECT_EQ(one[0], plain[0]);
    Lcg24 expected(77);
    const double wait = std::floor(double{expected.Rnd()} * 10);
    // Were the plain run's wait the same by chance, the last check would pass even with the reseed
    // ignored.
    ASSERT_NE(number(plain[1], "scriptDelay"), wait) << "pick a seed that changes the wait";
    EXPECT_EQ(number(one[1], "scriptDelay"), wait);
}

// A recording's first line names the script by whatever bytes its path holds.
struct AwkwardPath {
    const char* name;
    std::string path;
};
// The paths with line ends test the file format as well as the quoting: in "newlineThenHash" a raw
// line end would let the rest of the path pass for a ticks line and a key press of the recording.
const AwkwardPath kAwkwardPaths[] = {
    {"plain", "/usr/lib/shmup-demo/demo.dat"},
    {"spaces", "/home/a b/  two  /demo.dat"},
    {"dollarsAndCommands", "/tmp/$HOME/${x}$(touch gone)`id`.dat"},
    {"quotes", "/tmp/it's \"here\" \\'.dat"},
    {"onlyAQuote", "'"},
    {"newline", "/tmp/two\nlines/demo.dat"},
    {"newlineThenHash", "/tmp/x\n# ticks 5\n1 32"},
    {"endsInNewline", "/tmp/x\n"},
    {"notUtf8", "/tmp/\xff\xfe\x80\xc3.dat"},
    {"controlBytes", "/tmp/\x01\x1b[31m\t\r\x7f.dat"},
    {"globsAndHash", "/tmp/#*?[a]~!;&|<>().dat"},
    {"dashFirst", "-x"},
};

// What `sh` makes of ARGS with eval "set -- ARGS": its words.
std::vector<std::string> shellReads(const TempFolder& folder, const std::string& args) {
    const std::string file = folder.write("args", args);
    // The inner shell gets the file's name as $1, and the "--" keeps set from taking --outer as an
    // option of its own. Each word is printed with a NUL after it, the one byte an argument cannot
    // hold, so words with spaces or line ends still come apart correctly.
    const std::string command = "sh -c 'ARGS=$(cat \"$1\"); eval \"set -- $ARGS\"; "
                                "printf \"%s\\0\" \"$@\"' sh '" + file + "'";
    std::FILE* out = ::popen(command.c_str(), "r");
    if (out == nullptr) {
        ADD_FAILURE() << "no shell";
        return {};
    }
    std::string bytes;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
        bytes.append(buffer, n);
    // A status other than 0 means the shell could not make sense of the arguments, for example
    // because of an open quote.
    EXPECT_EQ(::pclose(out), 0);
    std::vector<std::string> words;
    // Each NUL closes a word, so two in a row give an empty word rather than none.
    for (std::size_t at = 0, end; (end = bytes.find('\0', at)) != std::string::npos; at = end + 1)
        words.push_back(bytes.substr(at, end - at));
    return words;
}

TEST(RecordingStart, ItsArgumentsComeBackExactlyThroughTheReaderAndAShell) {
    TempFolder folder;
    const WindowSizes sizes{28800, 16200, 28770, 15345};
    for (const AwkwardPath& c : kAwkwardPaths) {
        SCOPED_TRACE(c.name);
        const std::string first = recordingHeaderLine(sizes, 4242, c.path);
        // The ticks and final lines make the recording a complete one, which is why endedEarly()
        // must be false below.
        std::istringstream in(first + "\n1 32\n# ticks 3\n# final {}\n");
        const EventFile file = parseEventFile(in, kAnyTick);
        EXPECT_EQ(file.arguments, (RecordingArguments{sizes, 4242, c.path}));
        EXPECT_EQ(file.events.list(), (std::vector<TraceEvent>{{1, KeyPress{32}}}));
        EXPECT_EQ(file.ticks, 3);
        EXPECT_FALSE(file.endedEarly());

        const std::string args = first.substr(std::string("# shmup-trace ").size());
        // The program's own splitter and a real shell must agree on the words; the next check then
        // holds the shell's words against the values that went in.
        EXPECT_EQ(shellWords(args), shellReads(folder, args));
        EXPECT_EQ(shellReads(folder, args),
                  (std::vector<std::string>{"--outer", "28800", "16200", "--client", "28770",
                                            "15345", "--seed", "4242", "--script", c.path}));
    }
}

TEST(RecordingStart, StaysAsItWasForAPlainPath) {
    EXPECT_EQ(recordingHeaderLine({9600, 7200, 9570, 6735}, 7, "/usr/lib/shmup-demo/demo.dat"),
              "# shmup-trace --outer 9600 7200 --client 9570 6735 --seed 7 --script "
              "/usr/lib/shmup-demo/demo.dat");
    // A quote cannot stand inside single quotes, so the text closes them, adds an escaped quote
    // and opens them again.
    EXPECT_EQ(shellQuoted("it's"), "'it'\\''s'");
    // Without the pair of quotes an empty argument would vanish from the shell's words.
    EXPECT_EQ(shellQuoted(""), "''");
}

TEST(RecordingStart, ABadOneNamesTheProblem) {
    const BadLine cases[] = {
        {"quoteNotClosed", "# shmup-trace --outer 1 1 --client 1 1 --script '/a\n1 32\n",
         "a quote that is not closed"},
        {"unquotedDollar", "# shmup-trace --outer 1 1 --client 1 1 --script $HOME\n",
         "\"$\" is not quoted"},
        {"unknownArgument", "# shmup-trace --outer 1 1 --client 1 1 --keys x\n",
         "unknown argument \"--keys\""},
        {"noSizes", "# shmup-trace --seed 3\n", "no --outer W H"},
        {"badSize", "# shmup-trace --outer 0 1 --client 1 1\n", "--outer W must be more than 0"},
        {"noLineEnd", "# shmup-trace --outer 1 1 --client 1 1", "has no line end"},
        {"badTicks", "# shmup-trace --outer 1 1 --client 1 1\n# ticks many\n", "line 2: the ticks"},
    };
    for (const BadLine& c : cases) {
        try {
            std::istringstream in(c.text);
            parseEventFile(in, kAnyTick);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

}  // namespace
}  // namespace shmup::testing
