/*
 * Turns command-line words into options, then drives a game on a recording platform and writes a
 * line of its state for each tick. parseTraceArguments() comes first and throws UsageError on bad
 * input. runTrace() then reads the key file and opens the script before it starts the game, so
 * that a failure in either is reported before a line is printed. The game and the script player
 * are handed the same generator and the same platform, whose records go into the lines.
 */
#include "trace_runner.h"

#include <charconv>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

#include "game.h"
#include "recording.h"
#include "script_file.h"
#include "script_player.h"
#include "trace_json.h"

namespace shmup {

namespace {

constexpr long long kMaxTraceSize = 1000000;  // twips: a screen of 66,666 pixels

// The number has to fill the text: "12x", " 12" and "+12" are refused, and so is a value that does
// not fit T, so the target type sets the range.
template <class T>
T wholeNumber(const std::string& text, const std::string& what) {
    T value{};
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto r = std::from_chars(first, last, value);
    if (text.empty() || r.ec != std::errc{} || r.ptr != last) {
        throw UsageError(what + " must be a whole number, not \"" + text + "\"");
    }
    return value;
}

}  // namespace

TraceOptions parseTraceArguments(const std::vector<std::string>& args) {
    TraceOptions o;
    bool haveOuter = false, haveClient = false, haveTicks = false;
    std::size_t i = 0;
    // Moves `i` on to the value, so the main loop's ++i lands on the next option. A leading "--"
    // counts as a missing value, while "-5" passes, as a negative seed must.
    auto value = [&](const std::string& option) -> const std::string& {
        if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
            throw UsageError(option + " is missing its value");
        }
        return args[++i];
    };
    // Each call takes one word: for "--outer 9600 7200" the first gives W 9600 and the second
    // gives H 7200.
    auto size = [&](const std::string& option, const char* name) {
        const auto v = wholeNumber<long long>(value(option), option + " " + name);
        if (v <= 0)
            throw UsageError(option + " " + name + " must be more than 0");
        // Far beyond any screen, and small enough that every coordinate fits its field.
        if (v > kMaxTraceSize) {
            throw UsageError(option + " " + name + " must be at most " +
                             std::to_string(kMaxTraceSize));
        }
        return static_cast<double>(v);
    };
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--outer") {
            o.W = size(a, "W");
            o.H = size(a, "H");
            haveOuter = true;
        } else if (a == "--client") {
            o.CW = size(a, "CW");
            o.CH = size(a, "CH");
            haveClient = true;
        } else if (a == "--ticks") {
            o.ticks = wholeNumber<long long>(value(a), a);
            if (o.ticks < 0)
                throw UsageError("--ticks must not be negative");
            haveTicks = true;
        } else if (a == "--seed") {
            o.seed = wholeNumber<std::int64_t>(value(a), a);
        } else if (a == "--script") {
            o.scriptPath = value(a);
        } else if (a == "--keys") {
            o.keysPath = value(a);
        } else if (a == "--calls") {
            o.calls = true;
        } else {
            throw UsageError("unknown option \"" + a + "\"");
        }
    }
    if (!haveOuter)
        throw UsageError("--outer W H is required");
    if (!haveClient)
        throw UsageError("--client CW CH is required");
    if (!haveTicks)
        throw UsageError("--ticks N is required");
    return o;
}

KeyPresses parseKeyFile(std::istream& in) {
    KeyPresses keys;
    std::string line;
    for (long long lineNo = 1; std::getline(in, line); ++lineNo) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        std::istringstream fields(line);
        std::string tickText, keyText, extra;
        fields >> tickText >> keyText;
        const std::string where = "key file line " + std::to_string(lineNo);
        // One word leaves keyText empty and a third lands in `extra`, so a comment after the key
        // code is refused too.
        if (keyText.empty() || (fields >> extra)) {
            throw UsageError(where + ": expected \"TICK KEYCODE\"");
        }
        const auto tick = wholeNumber<long long>(tickText, where + ": the tick");
        const auto code =
            wholeNumber<std::int16_t>(keyText, where + ": the key code (-32768 to 32767)");
        // runTrace() prints tick 0 before it delivers a key, so a press there would be lost.
        if (tick < 1)
            throw UsageError(where + ": the tick must be 1 or more");
        keys[tick].push_back(code);
    }
    // getline() ends the loop on a read error just as it does at the end of the file; without this
    // check a partly read file would pass as complete.
    if (in.bad())
        throw UsageError("the key file cannot be read");
    return keys;
}

int runTrace(const TraceOptions& o, std::ostream& out, std::ostream& err) {
    KeyPresses keys;
    if (o.keysPath) {
        std::ifstream keyFile(*o.keysPath);
        if (!keyFile) {
            err << "shmup-trace: cannot read the key file \"" << *o.keysPath << "\"\n";
            return 2;
        }
        try {
            keys = parseKeyFile(keyFile);
        } catch (const UsageError& e) {
            err << "shmup-trace: " << *o.keysPath << ": " << e.what() << '\n';
            return 2;
        }
    }

    RecordingPlatform platform(o.W, o.H, o.CW, o.CH);
    platform.recordCalls = o.calls;
    Lcg24 random(o.seed);
    Game game(platform, platform, random, platform);
    ScriptFile script = o.scriptPath ? ScriptFile(*o.scriptPath) : ScriptFile();
    try {
        script.open();
    } catch (const ScriptFileError& e) {
        err << "shmup-trace: " << e.what() << '\n';
        return 2;
    }
    ScriptPlayer player(
        script, random, [&game](std::int16_t key) { game.Form_KeyDown(key); }, platform);
    game.setScriptStep(&player);

    std::string line;
    // Clearing the platform's log after the write keeps one tick's records out of the next line.
    auto print = [&](long long tick) {
        line.clear();
        appendTraceLine(line, static_cast<int>(tick), game.state(), player.ScriptDelay(),
                        platform.echoes, o.calls ? &platform.calls : nullptr);
        line += '\n';
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        platform.clearLog();
    };

    try {
        game.Form_Activate();
        print(0);
        for (long long t = 1; t <= o.ticks; ++t) {
            // Keys go in before the timer, so that tick t already runs with them. Presses later
            // than o.ticks are not delivered.
            if (auto it = keys.find(t); it != keys.end()) {
                for (std::int16_t code : it->second) game.Form_KeyDown(code);
            }
            game.Timer1_Timer();
            print(t);
        }
    } catch (const ScriptFileError& e) {
        // The lines already printed go out before the message. Status 1 marks a run that broke
        // off, 2 one that did not start.
        out.flush();
        err << "shmup-trace: " << e.what() << '\n';
        return 1;
    }
    out.flush();
    // A failed write leaves the stream in its failed state, so this one test covers the whole run.
    return out ? 0 : 1;
}

}  // namespace shmup
