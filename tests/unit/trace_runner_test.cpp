// The trace runner: its command line, its key file, and the lines it prints.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "temp_file.h"
#include "trace_runner.h"

namespace shmup::testing {
namespace {

struct BinaryRun {
    int status;
    std::string out, err;
};

BinaryRun runBinary(const TempFolder& folder, const std::string& args) {
    const std::string out = folder.path("out"), err = folder.path("err");
    const std::string command = std::string(SHMUP_TRACE_BIN) + " " + args + " >" + out + " 2>" + err;
    const int raw = std::system(command.c_str());
    auto slurp = [](const std::string& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

struct BadArguments {
    const char* name;
    std::string args;
    const char* problem;
};

TEST(TraceArguments, BadOnesPrintOneLineAndExitWith2) {
    TempFolder folder;
    const std::string ok = "--outer 100 100 --client 100 100 --ticks 1";
    const std::string badKeys = folder.write("bad.keys", "1 32\nfive 32\n");
    const BadArguments cases[] = {
        {"none", "", "--outer W H is required"},
        {"unknown", ok + " --fast", "unknown option \"--fast\""},
        {"missingValue", "--outer 100 --client 100 100 --ticks 1", "--outer is missing its value"},
        {"nonNumeric", "--outer 100 100 --client 1e3 100 --ticks 1", "not \"1e3\""},
        {"zeroSize", "--outer 0 100 --client 100 100 --ticks 1", "must be more than 0"},
        {"negativeSize", "--outer 100 100 --client 100 -5 --ticks 1", "must be more than 0"},
        {"hugeSize", "--outer 100 100000000000 --client 100 100 --ticks 1", "must be at most 1000000"},
        {"noTicks", "--outer 100 100 --client 100 100", "--ticks N is required"},
        {"fractionalSeed", ok + " --seed 1.5", "not \"1.5\""},
        {"missingScript", ok + " --script " + folder.path("nope.dat"), "nope.dat"},
        {"unreadableKeys", ok + " --keys " + folder.path("nope.keys"), "nope.keys"},
        {"malformedKeys", ok + " --keys " + badKeys, "line 2"},
    };
    for (const BadArguments& c : cases) {
        const BinaryRun r = runBinary(folder, c.args);
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_TRUE(r.out.empty()) << c.name;
        EXPECT_NE(r.err.find(c.problem), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
    }
}

TEST(TraceArguments, ParsesEveryOption) {
    const TraceOptions o = parseTraceArguments(
        {"--ticks", "7", "--client", "30", "40", "--outer", "10", "20", "--seed", "-3", "--script", "s", "--keys", "k", "--calls"});
    EXPECT_EQ(o.W, 10);
    EXPECT_EQ(o.H, 20);
    EXPECT_EQ(o.CW, 30);
    EXPECT_EQ(o.CH, 40);
    EXPECT_EQ(o.ticks, 7);
    EXPECT_EQ(o.seed, -3);
    EXPECT_EQ(o.scriptPath, "s");
    EXPECT_EQ(o.keysPath, "k");
    EXPECT_TRUE(o.calls);
}

TEST(KeyFile, ListsPressesByTickInFileOrder) {
    std::istringstream in("# presses\n\n3 32\r\n1   37\n3\t39\n   # indented comment\n");
    EXPECT_EQ(parseKeyFile(in), (KeyPresses{{1, {37}}, {3, {32, 39}}}));
    for (const char* bad : {"0 32\n", "1\n", "1 2 3\n", "1 40000\n", "x 1\n"}) {
        std::istringstream b(bad);
        EXPECT_THROW(parseKeyFile(b), UsageError) << bad;
    }
}

std::vector<std::string> traceLines(const TraceOptions& o) {
    std::ostringstream out, err;
    EXPECT_EQ(runTrace(o, out, err), 0) << err.str();
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(Trace, PrintsTickZeroAndEveryTickWithItsCalls) {
    TempFolder folder;
    TraceOptions o{.W = 28800, .H = 16200, .CW = 28800, .CH = 15345, .ticks = 2, .calls = true};
    o.keysPath = folder.write("k", "2 32\n");
    const auto lines = traceLines(o);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("{\"tick\":0,\"shipX\":13357.5,\"shipY\":14700,\"shipDir\":\"None\",\"laserState\":0,", 0), 0u)
        << lines[0];
    for (const char* part :
         {"\"laserColour1\":\"#000000\"", "\"rowDir\":[\"LEFT\",\"RIGHT\",\"LEFT\",\"RIGHT\",\"LEFT\"]",
          "\"x\":[13830,10230,17430,21030,13830,6630,22470,16710,10950,5190,23430,18630,13830,9030,4230]",
          "\"y\":[1000,1665,1665,2330,2330,2330,3145,3145,3145,3145,4060,4060,4060,4060,4060]",
          "\"hitFlags\":[]", "\"exploding\":false", "\"echo\":[]",
          "\"calls\":[[\"timerStart\"],[\"clear\"],[\"keyPreview\"],[\"centrePanel\"]]}"}) {
        EXPECT_NE(lines[0].find(part), std::string::npos) << part;
    }
    EXPECT_NE(lines[1].find("[\"circle\","), std::string::npos);
    EXPECT_NE(lines[1].find("[\"sprite\",\"SHIP\",13357.5,14700]"), std::string::npos);
    // The shot before tick 2 hits row E's middle invader, which starts a level under the nose.
    EXPECT_NE(lines[2].find("\"calls\":[[\"sound\"],[\"line\",14419.5,14700,14420,4060,\"#000000\"]"), std::string::npos)
        << lines[2];
    EXPECT_NE(lines[2].find("\"hitFlags\":[13]"), std::string::npos);
    EXPECT_NE(lines[2].find("[\"patch\",13630,4060]"), std::string::npos);
}

TEST(Trace, FollowsFromTheSeedAndEchoesTheScript) {
    TempFolder folder;
    TraceOptions o{.W = 9600, .H = 7200, .CW = 9570, .CH = 6735, .ticks = 300, .seed = 12345};
    o.scriptPath = folder.write("demo.dat", "left,fire\n\"a\\\"b\",right\n");
    const auto first = traceLines(o);
    EXPECT_EQ(traceLines(o), first);
    o.seed = 54321;
    EXPECT_NE(traceLines(o), first);
    EXPECT_NE(first[1].find("\"echo\":[\"LEFT\"]"), std::string::npos) << first[1];
    bool escaped = false;
    for (const auto& line : first) escaped |= line.find("\"echo\":[\"A\\\\\"]") != std::string::npos;
    EXPECT_TRUE(escaped) << "a backslash in an item is escaped in the JSON";
}

TEST(Trace, RunsTwentyThousandTicksOnFullHd) {
    TraceOptions o{.W = 28800, .H = 16200, .CW = 28800, .CH = 15345, .ticks = 20000};
    const auto lines = traceLines(o);
    ASSERT_EQ(lines.size(), 20001u);
    EXPECT_NE(lines.back().find("\"tick\":20000,"), std::string::npos);
}

}  // namespace
}  // namespace shmup::testing
