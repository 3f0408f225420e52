// Renders a module to a 16-bit stereo WAV through libopenmpt, the player the program uses,
// so the tune can be listened to and measured outside the game.
//   mod-render IN.mod OUT.wav [SECONDS [STEREO_SEPARATION_PERCENT]]
// Without SECONDS the song is rendered once through; with it, looping, for that long.
#include <sndfile.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "option_parser.h"

// Loads a module into memory, lets libopenmpt mix it at 48 kHz and streams the result block by
// block into a WAV file. The optional arguments change the playing time and the stereo separation,
// and they are applied before the first block is rendered. Exceptions from loading, number parsing
// or rendering end up in one handler that prints the message and returns 1. A summary of the
// module goes to standard output after the WAV is closed.
int main(int argc, char** argv) {
    const shmup::CommandLineSyntax syntax{
        .program = "mod-render",
        .arguments = "IN.mod OUT.wav [SECONDS [SEPARATION]]",
        .summary =
            "Renders a module through libopenmpt to a 16-bit stereo WAV file: once through,\n"
            "or looping for SECONDS; SEPARATION is the stereo separation in percent.",
        .options = {},
        .minArguments = 2,
        .maxArguments = 4,
        .epilogue = {}};
    const shmup::CommandLine line = shmup::parseCommandLine(syntax, argc, argv);
    if (const auto status = shmup::answerCommandLine(syntax, line))
        return *status;
    const std::vector<std::string>& args = line.arguments;
    constexpr int kRate = 48000;
    try {
        std::ifstream in(args[0], std::ios::binary);
        // A file that cannot be opened reads as zero bytes here, so it is the module constructor
        // that has to reject it.
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        std::ostringstream log;
        openmpt::module mod(bytes, log);
        if (!log.str().empty()) {
            // Loader messages are only passed on; they do not stop the rendering.
            std::fprintf(stderr, "libopenmpt: %s", log.str().c_str());
        }
        double seconds = mod.get_duration_seconds();
        if (args.size() >= 3) {
            seconds = std::stod(args[2]);
            // -1 repeats without end, so a requested time longer than the song is still filled.
            // Otherwise the song stops after one pass.
            mod.set_repeat_count(-1);
        }
        if (args.size() >= 4) {
            mod.set_render_param(openmpt::module::RENDER_STEREOSEPARATION_PERCENT,
                                 std::stoi(args[3]));
        }
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        // Opening for writing truncates an existing file, so this comes after the module has
        // loaded and the numeric arguments have parsed.
        SNDFILE* out = sf_open(args[1].c_str(), SFM_WRITE, &info);
        if (out == nullptr) {
            std::fprintf(stderr, "cannot write %s: %s\n", args[1].c_str(), sf_strerror(nullptr));
            return 1;
        }
        // Counted in frames, one left and right pair each: 1.5 seconds is 72000 frames, or 75
        // blocks of 960. Zero or negative seconds write no audio.
        auto left = static_cast<sf_count_t>(seconds * kRate);
        std::vector<short> buffer(2 * 960);
        while (left > 0) {
            const std::size_t want = static_cast<std::size_t>(std::min<sf_count_t>(left, 960));
            const std::size_t got = mod.read_interleaved_stereo(kRate, want, buffer.data());
            // No frames means the song has ended, which may come slightly before the computed
            // count; without this exit the loop would never finish.
            if (got == 0) {
                break;
            }
            sf_writef_short(out, buffer.data(), static_cast<sf_count_t>(got));
            left -= static_cast<sf_count_t>(got);
        }
        // Closing also completes the sizes in the WAV header.
        sf_close(out);
        // The duration is asked of the module again, so it is not the SECONDS that were requested.
        std::printf("duration %.3f s, %d channels, %d patterns, %d samples\n",
                    mod.get_duration_seconds(), mod.get_num_channels(), mod.get_num_patterns(),
                    mod.get_num_samples());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
