// The committed tune as the program's player sees it, and as a strict ProTracker reader would.
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;

// A file that cannot be opened gives an empty vector, not an error, so callers have to check the
// size.
std::vector<std::uint8_t> readModule() {
    std::ifstream in(SHMUP_ASSETS_DIR "/Moonlite.mod", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Takes an amplitude, where 1.0 is 0 dB and 0.5 about -6 dB. Silence gives minus infinity, which
// fails every "louder than" check.
double toDb(double level) {
    return 20.0 * std::log10(level);
}

// Renders `seconds` of interleaved stereo in 10 ms pieces, as the program's audio thread does.
std::vector<float> render(openmpt::module& mod, double seconds) {
    constexpr std::size_t kChunk = kRate / 100;
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    std::vector<float> out(2 * frames);
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t want = std::min(kChunk, frames - done);
        // The call counts frames while the buffer counts floats, hence the factor 2 in the offset.
        // It returns 0 once the song has ended, which stops the loop early.
        const std::size_t got = mod.read_interleaved_stereo(kRate, want, out.data() + 2 * done);
        if (got == 0) {
            break;
        }
        done += got;
    }
    // Cut back to what was really played, so that a song that ended early shows in the size and
    // its missing part is not taken for silence.
    out.resize(2 * done);
    return out;
}

double peakOf(const std::vector<float>& audio) {
    float peak = 0.0f;
    for (const float v : audio) {
        peak = std::max(peak, std::fabs(v));
    }
    return peak;
}

double rmsOf(const std::vector<float>& audio) {
    double sum = 0.0;
    for (const float v : audio) {
        sum += static_cast<double>(v) * v;
    }
    // The divisor is at least 1, so an empty recording has level 0 instead of dividing by zero.
    return std::sqrt(sum / static_cast<double>(std::max<std::size_t>(audio.size(), 1)));
}

// Longest stretch, in frames, in which both channels stay below -60 dBFS.
std::size_t longestSilence(const std::vector<float>& audio) {
    constexpr float kQuiet = 0.001f;
    std::size_t longest = 0;
    std::size_t run = 0;
    for (std::size_t i = 0; i + 1 < audio.size(); i += 2) {
        // One sounding channel is enough to end a silent run, since a voice may be panned to one
        // side.
        const bool quiet = std::fabs(audio[i]) < kQuiet && std::fabs(audio[i + 1]) < kQuiet;
        run = quiet ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

struct LoadReport {
    std::vector<std::string> messages;
};

void collectLog(const char* message, void* user) {
    // A null message is still recorded, as an empty string, so that it counts as a complaint.
    static_cast<LoadReport*>(user)->messages.emplace_back(message != nullptr ? message : "");
}

int collectError(int error, void* user) {
    static_cast<LoadReport*>(user)->messages.push_back("error " + std::to_string(error));
    // This result asks libopenmpt neither to log nor to store the error, so it is reported here
    // once and not again through collectLog.
    return OPENMPT_ERROR_FUNC_RESULT_NONE;
}

}  // namespace

TEST(MoonliteModule, LoadsWithoutComplaintAsAFourChannelProTrackerSong) {
    const std::vector<std::uint8_t> bytes = readModule();
    ASSERT_FALSE(bytes.empty()) << "assets/Moonlite.mod missing";

    LoadReport report;
    int error = OPENMPT_ERROR_OK;
    const char* errorMessage = nullptr;
    // The module keeps using the report for its log messages, so the report is declared first and
    // outlives it.
    const std::unique_ptr<openmpt_module, decltype(&openmpt_module_destroy)> mod(
        openmpt_module_create_from_memory2(bytes.data(), bytes.size(), collectLog, &report,
                                           collectError, &report, &error, &errorMessage, nullptr),
        openmpt_module_destroy);
    ASSERT_NE(mod, nullptr) << (errorMessage != nullptr ? errorMessage : "");
    openmpt_free_string(errorMessage);
    EXPECT_EQ(error, OPENMPT_ERROR_OK);
    EXPECT_TRUE(report.messages.empty()) << (report.messages.empty() ? "" : report.messages[0]);

    // libopenmpt hands over a string that the caller must free with its own function, so the text
    // is copied before that.
    const auto metadata = [&](const char* key) {
        const char* value = openmpt_module_get_metadata(mod.get(), key);
        std::string text = value != nullptr ? value : "";
        openmpt_free_string(value);
        return text;
    };
    EXPECT_EQ(metadata("type_long"), "ProTracker MOD (M.K.)");
    EXPECT_EQ(metadata("title"), "Moonlite");
    EXPECT_EQ(metadata("warnings"), "");
    EXPECT_EQ(openmpt_module_get_num_channels(mod.get()), 4);
    EXPECT_GE(openmpt_module_get_num_patterns(mod.get()), 4);
    const double seconds = openmpt_module_get_duration_seconds(mod.get());
    EXPECT_GE(seconds, 50.0);
    EXPECT_LE(seconds, 90.0);
}

// libopenmpt forgives a lot; an Amiga player or an old tracker does not. Read the layout the
// way they do: header, order list, "M.K.", patterns, then exactly the sample data.
TEST(MoonliteModule, HeaderPatternsAndSamplesAddUpLikeAProTrackerFile) {
    const std::vector<std::uint8_t> bytes = readModule();
    // The fixed part is 20 bytes of title, 31 sample headers of 30 bytes, the song length and one
    // more byte, 128 order entries and the 4-byte tag: 20 + 930 + 2 + 128 + 4 = 1084. The reads
    // below rely on it being there.
    ASSERT_GE(bytes.size(), 1084u);
    // The high byte comes first and the value counts 16-bit words, so the bytes 01 00 mean 256
    // words, or 512 bytes.
    const auto word = [&](std::size_t at) {
        return 2u * ((std::size_t{bytes[at]} << 8) | bytes[at + 1]);  // stored in words
    };
    ASSERT_EQ(std::string(bytes.begin() + 1080, bytes.begin() + 1084), "M.K.");

    const std::size_t songLength = bytes[950];
    ASSERT_GE(songLength, 1u);
    ASSERT_LE(songLength, 128u);
    int patterns = 0;  // players count every entry of the order list, used or not
    for (std::size_t i = 0; i < 128; ++i) {
        patterns = std::max(patterns, bytes[952 + i] + 1);
    }
    // A pattern is 64 rows of 4 channels with 4 bytes each, 1024 bytes. If the highest order entry
    // is 7, there are 8 patterns, or 8192 bytes.
    const std::size_t patternBytes = 1024 * static_cast<std::size_t>(patterns);

    // Sample data lies back to back in header order, so this offset moves on by each sample's
    // length and must end exactly at the file's end.
    std::size_t data = 1084 + patternBytes;
    for (int s = 0; s < 31; ++s) {
        const std::size_t at = 20 + 30 * static_cast<std::size_t>(s);
        const std::size_t length = word(at + 22);
        const std::size_t loopStart = word(at + 26);
        const std::size_t loopLength = word(at + 28);
        SCOPED_TRACE("sample " + std::to_string(s + 1));
        EXPECT_LE(bytes[at + 25], 64) << "volume";
        EXPECT_EQ(bytes[at + 24], 0) << "finetune";
        EXPECT_GE(loopLength, 2u) << "a loop of 0 words";
        // A loop length of one word, 2 bytes, means that the sample does not loop. The size check
        // in the other branch keeps a truncated file from being read past its end; the final
        // comparison reports it.
        if (loopLength > 2) {
            EXPECT_LE(loopStart + loopLength, length) << "loop past the end";
        } else if (length > 0 && data + 2 <= bytes.size()) {
            // ProTracker keeps replaying the first word of a finished one-shot sample.
            EXPECT_EQ(bytes[data], 0);
            EXPECT_EQ(bytes[data + 1], 0);
        }
        data += length;
    }
    EXPECT_EQ(bytes.size(), data) << "sample data missing or trailing bytes";

    // Every note must be one of the 36 periods of finetune 0, C-1 to B-3.
    const std::set<int> periods = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                   428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                   214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
    int notes = 0;
    for (std::size_t at = 1084; at < 1084 + patternBytes && at + 4 <= bytes.size(); at += 4) {
        // The period is the low half of the first byte followed by the second; the sample number
        // joins the high halves of the first and third. The bytes 11 AC C0 00 give period 0x1AC =
        // 428 and sample 0x1C = 28. Period 0 means no note.
        const int period = ((bytes[at] & 0x0F) << 8) | bytes[at + 1];
        const int sample = (bytes[at] & 0xF0) | (bytes[at + 2] >> 4);
        if (period != 0) {
            ++notes;
            EXPECT_TRUE(periods.count(period)) << "period " << period << " at byte " << at;
        }
        EXPECT_LE(sample, 31);
    }
    EXPECT_GT(notes, 200);
}

TEST(MoonliteModule, PlaysAtAComfortableLevelWithEveryChannelHeard) {
    const std::vector<std::uint8_t> bytes = readModule();
    openmpt::module song(bytes);
    const std::vector<float> all = render(song, song.get_duration_seconds());
    EXPECT_LT(toDb(peakOf(all)), -1.0) << "clips or nearly";
    EXPECT_GT(toDb(rmsOf(all)), -28.0) << "too quiet";
    EXPECT_LT(toDb(rmsOf(all)), -14.0) << "too loud for background music";

    // Bass, drums, pad and melody each carry their share.
    for (int solo = 0; solo < 4; ++solo) {
        // A fresh module for each channel, as rendering moves the play position to the end and
        // mutes would carry over.
        openmpt::module_ext mod(bytes);
        auto* interactive = static_cast<openmpt::ext::interactive*>(
            mod.get_interface(openmpt::ext::interactive_id));
        ASSERT_NE(interactive, nullptr);
        for (int c = 0; c < 4; ++c) {
            interactive->set_channel_mute_status(c, c != solo);
        }
        const double level = toDb(rmsOf(render(mod, mod.get_duration_seconds())));
        EXPECT_GT(level, -36.0) << "channel " << solo + 1 << " barely sounds";
    }
}

TEST(MoonliteModule, LoopsForeverWithoutAGap) {
    openmpt::module mod(readModule());
    // Without endless repeat, rendering would stop at the song's end and the recording would come
    // out short.
    mod.set_repeat_count(-1);
    const double length = mod.get_duration_seconds();
    constexpr double kPast = 8.0;
    const std::vector<float> audio = render(mod, length + kPast);

    // render() turns the same product into frames in the same way, so the sizes match exactly
    // unless it stopped early.
    ASSERT_EQ(audio.size(), 2 * static_cast<std::size_t>((length + kPast) * kRate))
        << "stopped at the end instead of looping";
    // Back in the first pattern, as far in as the time played past the end.
    EXPECT_EQ(mod.get_current_order(), 0);
    // A row lasts `speed` ticks of 2.5 / tempo seconds. Speed 6 at tempo 100, say, gives 0.15 s,
    // so 8 s past the end would be about row 53. This holds only if speed and tempo stay the same
    // over that stretch.
    const double rowSeconds = mod.get_current_speed() * 2.5 / mod.get_current_tempo();
    EXPECT_NEAR(mod.get_current_row(), kPast / rowSeconds, 1.0);

    // Each time is cut to a whole frame before doubling, so a slice starts on a left sample and
    // the channels stay paired.
    const auto slice = [&](double from, double to) {
        return std::vector<float>(audio.begin() + 2 * static_cast<std::ptrdiff_t>(from * kRate),
                                  audio.begin() + 2 * static_cast<std::ptrdiff_t>(to * kRate));
    };
    // Two seconds either side of the jump back to the start; the limit of 0.05 s is 2400 frames.
    const std::vector<float> seam = slice(length - 2.0, length + 2.0);
    EXPECT_LT(longestSilence(seam), static_cast<std::size_t>(0.05 * kRate));
    // No gap anywhere else either: the pad holds the music together all the way through.
    EXPECT_LT(longestSilence(audio), static_cast<std::size_t>(0.05 * kRate));
    // The second time round sounds as full as the first.
    EXPECT_NEAR(toDb(rmsOf(slice(length, length + kPast))), toDb(rmsOf(slice(0.0, kPast))), 1.5);
}
