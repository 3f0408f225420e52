// The mixer's stream played on PulseAudio (or PipeWire), from the client library's thread.

#include "pulse_output.h"

#include <pulse/pulseaudio.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mixer.h"
#include "sound_problem.h"

namespace shmup::audio {

namespace {

constexpr std::size_t kFrameBytes = sizeof(float) * Mixer::kChannels;
constexpr std::uint32_t bytesFor(int ms) {
    return static_cast<std::uint32_t>(Mixer::kSampleRate / 1000 * ms * kFrameBytes);
}
// Everything queued can be mixed again for a shot, the sink's part with the stream's, with room
// to spare for a server that reports a little more than it was asked for.
static_assert(Mixer::kHistoryFrames >= 2 * bytesFor(PulseOutput::kQueuedMs) / kFrameBytes,
              "a shot could not write over all that is queued");
// A shot is mixed in from this far ahead of what is being heard: the time for the written-over
// part to reach the server, which takes back from the sink what it has not played yet.
constexpr std::size_t kShotLeadFrames = Mixer::kSampleRate / 1000 * 4;
// How often a lost server is tried again, and how long one may leave the stream unfed before it
// counts as not answering. A sink may take its first few seconds of sound in one gulp (a
// PulseAudio null sink that no other client holds to a shorter latency takes two), so that
// alone is not a fault.
constexpr pa_usec_t kTickUsec = PA_USEC_PER_SEC;
constexpr pa_usec_t kUnansweredUsec = 5 * PA_USEC_PER_SEC / 2;
constexpr const char* kBack = "sound is back: the sound server plays it again";

}  // namespace

struct PulseOutput::Impl {
    explicit Impl(Mixer& m) : mixer(m) {}

    Mixer& mixer;
    pa_threaded_mainloop* loop = nullptr;
    pa_mainloop_api* api = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    int wakeFd = -1;
    pa_io_event* wakeEvent = nullptr;
    pa_time_event* tick = nullptr;
    bool dropping = false;      // a failed connection waits to be let go of
    bool everPlayed = false;    // a stream has been playing in this run
    bool faultSaid = false;     // the present loss or refusal is on standard error already
    bool silenceSaid = false;   // so is the server's not answering
    pa_usec_t lastRequest = 0;  // when the server last asked for sound
    // A shot waits for the answer that says how much is queued, to start where it is due: a
    // block asked for meanwhile leaves it waiting rather than putting it after the queue.
    bool timingAsked = false;
    // What to say once the server asks for sound again after one of those lines.
    const char* backLine = nullptr;
    std::vector<float> block;
    std::vector<float> remix;

    // Everything below runs on the client library's thread, with its lock held.

    void connect() {
        dropping = false;
        // How the desktop's mixers name the program and find its icon: the same name as its
        // desktop file (shmup-demo.desktop) and the icon that file names. The stream's own
        // properties take these over from the client.
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "shmup-demo");
        pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "shmup-demo");
        pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "shmup-demo");
        context = pa_context_new_with_proplist(api, nullptr, props);
        pa_proplist_free(props);
        if (context == nullptr) {
            fail("cannot make a client");
            return;
        }
        pa_context_set_state_callback(context, &Impl::onContextState, this);
        // Never a server of our own: without one the game is silent.
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            fail(pa_strerror(pa_context_errno(context)));
    }

    void openStream() {
        const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, Mixer::kSampleRate, Mixer::kChannels};
        // A game's: the server's policy (and a mixer's grouping) treats it as one.
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "game");
        stream = pa_stream_new_with_proplist(context, "music and sound", &format, nullptr, props);
        pa_proplist_free(props);
        if (stream == nullptr) {
            fail(pa_strerror(pa_context_errno(context)));
            return;
        }
        mixer.restart();
        timingAsked = false;
        pa_stream_set_state_callback(stream, &Impl::onStreamState, this);
        pa_stream_set_write_callback(stream, &Impl::onWrite, this);
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = bytesFor(PulseOutput::kQueuedMs);
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = bytesFor(PulseOutput::kBlockMs);
        attr.fragsize = static_cast<std::uint32_t>(-1);
        const auto flags =
            static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING);
        if (pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) < 0)
            fail(pa_strerror(pa_context_errno(context)));
    }

    // After a line that said the sound was gone, the one that says it is heard again: said
    // when the server asks for sound, so only once it really plays.
    void sayBack() {
        if (backLine == nullptr)
            return;
        reportSoundProblem(backLine);
        backLine = nullptr;
    }

    void fail(const std::string& reason) {
        if (!faultSaid) {
            faultSaid = true;
            backLine = everPlayed ? kBack : "sound: the sound server plays it now";
            reportSoundProblem(
                everPlayed
                    ? "no sound: lost the sound server (" + reason + "); trying again every second"
                    : "no sound: cannot connect to the sound server (" + reason + ")");
        }
        // Let go of outside the callback that told of the failure; tried again on the next tick.
        if (!dropping) {
            dropping = true;
            pa_mainloop_api_once(api, &Impl::onDrop, this);
        }
    }

    void drop() {
        if (stream != nullptr) {
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_write_callback(stream, nullptr, nullptr);
            if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
                pa_stream_disconnect(stream);
            pa_stream_unref(stream);
            stream = nullptr;
        }
        if (context != nullptr) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            if (PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
                pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
    }

    bool playing() const {
        return stream != nullptr && pa_stream_get_state(stream) == PA_STREAM_READY;
    }

    void write(std::size_t bytes) {
        lastRequest = pa_rtclock_now();
        silenceSaid = false;
        sayBack();
        const std::size_t frames = bytes / kFrameBytes;
        if (frames == 0)
            return;
        block.resize(frames * Mixer::kChannels);
        mixer.render(block.data(), frames, timingAsked);
        pa_stream_write(stream, block.data(), frames * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE);
    }

    void takeChange() {
        std::uint64_t count = 0;
        while (::read(wakeFd, &count, sizeof count) > 0) {
        }
        if (!playing())
            return;  // the change waits for the next block, or for a stream
        // How much is queued is asked for now rather than kept up to date all along, which would
        // wake the thread for the server's answers many times a second.
        if (pa_operation* o = pa_stream_update_timing_info(stream, &Impl::onTiming, this)) {
            timingAsked = true;
            pa_operation_unref(o);
        }
    }

    void writeOver() {
        timingAsked = false;
        if (!playing())
            return;
        pa_usec_t latency = 0;
        int negative = 0;
        std::size_t unheard = 0;
        if (pa_stream_get_latency(stream, &latency, &negative) == 0 && negative == 0) {
            const std::size_t queued = latency * Mixer::kSampleRate / PA_USEC_PER_SEC;
            unheard = queued > kShotLeadFrames ? queued - kShotLeadFrames : 0;
        }
        const std::size_t frames = mixer.remix(unheard, remix);
        if (frames == 0)
            return;
        const auto bytes = static_cast<std::int64_t>(frames * kFrameBytes);
        pa_stream_write(stream, remix.data(), static_cast<std::size_t>(bytes), nullptr, -bytes,
                        PA_SEEK_RELATIVE);
    }

    void onTick() {
        if (context == nullptr && !dropping)
            connect();
        else if (playing() && !silenceSaid && pa_rtclock_now() - lastRequest > kUnansweredUsec) {
            silenceSaid = true;
            backLine = kBack;
            reportSoundProblem("no sound: the sound server does not answer");
        }
        timeval next{};
        api->time_restart(tick, pa_timeval_add(pa_gettimeofday(&next), kTickUsec));
    }

    static void onContextState(pa_context* c, void* self) {
        auto* impl = static_cast<Impl*>(self);
        switch (pa_context_get_state(c)) {
            case PA_CONTEXT_READY:
                impl->openStream();
                break;
            case PA_CONTEXT_FAILED:
            case PA_CONTEXT_TERMINATED:
                impl->fail(pa_strerror(pa_context_errno(c)));
                break;
            default:
                break;
        }
    }

    static void onStreamState(pa_stream* s, void* self) {
        auto* impl = static_cast<Impl*>(self);
        switch (pa_stream_get_state(s)) {
            case PA_STREAM_READY:
                impl->everPlayed = true;
                impl->faultSaid = false;  // a later loss is said again
                impl->lastRequest = pa_rtclock_now();
                break;
            case PA_STREAM_FAILED:
            case PA_STREAM_TERMINATED:
                impl->fail(pa_strerror(pa_context_errno(pa_stream_get_context(s))));
                break;
            default:
                break;
        }
    }

    static void onWrite(pa_stream*, std::size_t bytes, void* self) {
        static_cast<Impl*>(self)->write(bytes);
    }

    static void onWake(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* self) {
        static_cast<Impl*>(self)->takeChange();
    }

    static void onTiming(pa_stream*, int, void* self) { static_cast<Impl*>(self)->writeOver(); }

    static void onTimer(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
        static_cast<Impl*>(self)->onTick();
    }

    static void onStart(pa_mainloop_api*, void* self) { static_cast<Impl*>(self)->connect(); }

    static void onDrop(pa_mainloop_api*, void* self) {
        auto* impl = static_cast<Impl*>(self);
        impl->drop();
        impl->dropping = false;
    }
};

PulseOutput::PulseOutput(Mixer& mixer) : impl_(std::make_unique<Impl>(mixer)) {
    Impl& impl = *impl_;
    impl.wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    impl.loop = pa_threaded_mainloop_new();
    if (impl.loop == nullptr || impl.wakeFd < 0) {
        reportSoundProblem("no sound: cannot start the sound server's client");
        return;
    }
    // Set up before the thread runs, so without its lock.
    impl.api = pa_threaded_mainloop_get_api(impl.loop);
    impl.wakeEvent =
        impl.api->io_new(impl.api, impl.wakeFd, PA_IO_EVENT_INPUT, &Impl::onWake, &impl);
    timeval first{};
    impl.tick = impl.api->time_new(impl.api, pa_timeval_add(pa_gettimeofday(&first), kTickUsec),
                                   &Impl::onTimer, &impl);
    pa_mainloop_api_once(impl.api, &Impl::onStart, &impl);
    // A shot or a new tune wakes the thread through the descriptor: writing to it never blocks
    // the game.
    const int fd = impl.wakeFd;
    mixer.setWakeUp([fd] {
        const std::uint64_t one = 1;
        (void)!::write(fd, &one, sizeof one);
    });
    pa_threaded_mainloop_set_name(impl.loop, "sound");
    if (pa_threaded_mainloop_start(impl.loop) < 0) {
        mixer.setWakeUp(nullptr);
        reportSoundProblem("no sound: cannot start the sound server's client");
        pa_threaded_mainloop_free(impl.loop);
        impl.loop = nullptr;
    }
}

PulseOutput::~PulseOutput() {
    Impl& impl = *impl_;
    if (impl.loop != nullptr) {
        impl.mixer.setWakeUp(nullptr);
        pa_threaded_mainloop_lock(impl.loop);
        impl.drop();
        impl.api->time_free(impl.tick);
        impl.api->io_free(impl.wakeEvent);
        pa_threaded_mainloop_unlock(impl.loop);
        pa_threaded_mainloop_stop(impl.loop);
        pa_threaded_mainloop_free(impl.loop);
    }
    if (impl.wakeFd >= 0)
        ::close(impl.wakeFd);
}

}  // namespace shmup::audio
