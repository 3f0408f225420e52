#include "audio_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QDeadlineTimer>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "mixer.h"

namespace shmup::audio {

namespace {

// How far ahead of the speaker the stream is kept filled, and how often it is topped up.
// Measured on a PulseAudio null sink: 40 ms ahead, refilled every 5 ms, gave a key-to-sound
// delay of 18 to 28 ms and no dropout in 20 s with every core busy; 20 and 30 ms dropped
// 6 to 10 ms under that load. Qt's own pull mode refills only in 20 ms steps and went silent
// for good at 20 and 40 ms.
constexpr int kBufferMs = 40;
constexpr int kFeedMs = 5;
// At exit Qt 6.4 drops its PulseAudio connection from the main thread while the client
// library's own thread may still be handling the server's answers about a stream just closed,
// and the library aborts (3 exits in 100 here). Waiting for those answers before the output
// thread ends: no abort in 850 exits at 100 ms; a slowed (sanitizer) build still hit it once
// in a few hundred, hence the margin.
constexpr unsigned long kSettleMs = 250;
constexpr int kShutdownWaitMs = 2000;

// The mixer as a stream of samples in the device's format: endless, and never empty. (Qt's
// PulseAudio sink goes idle for good on a read of 0 bytes, so a read always gives something,
// if only silence.)
class MixerDevice : public QIODevice {
public:
    MixerDevice(Mixer& mixer, QAudioFormat::SampleFormat format)
        : mixer_(mixer),
          format_(format),
          block_(Mixer::kChunkFrames * Mixer::kChannels),
          pcm_(block_.size()) {}

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return bytesPerFrame() * Mixer::kSampleRate + QIODevice::bytesAvailable();
    }

    qint64 bytesPerFrame() const {
        return Mixer::kChannels * static_cast<qint64>(format_ == QAudioFormat::Float
                                                          ? sizeof(float)
                                                          : sizeof(std::int16_t));
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 frameBytes = bytesPerFrame();
        auto frames = static_cast<std::size_t>(maxSize / frameBytes);
        if (frames == 0) {
            std::memset(data, 0, static_cast<std::size_t>(maxSize));
            return maxSize;
        }
        const qint64 total = static_cast<qint64>(frames) * frameBytes;
        while (frames > 0) {
            const std::size_t n = std::min(frames, Mixer::kChunkFrames);
            mixer_.render(block_.data(), n);
            const std::size_t samples = n * Mixer::kChannels;
            if (format_ == QAudioFormat::Float) {
                std::memcpy(data, block_.data(), samples * sizeof(float));
                data += samples * sizeof(float);
            } else {
                for (std::size_t i = 0; i < samples; ++i)
                    pcm_[i] = static_cast<std::int16_t>(std::lround(block_[i] * 32767.0f));
                std::memcpy(data, pcm_.data(), samples * sizeof(std::int16_t));
                data += samples * sizeof(std::int16_t);
            }
            frames -= n;
        }
        return total;
    }

    qint64 writeData(const char*, qint64) override { return -1; }

private:
    Mixer& mixer_;
    QAudioFormat::SampleFormat format_;
    std::vector<float> block_;
    std::vector<std::int16_t> pcm_;
};

// Lives on the output thread: everything of Qt Multimedia is made, used and destroyed there.
// The sink is fed in push mode from a precise timer, which keeps the stream exactly as full as
// wanted; the mixer is rendered only as far as the sink has room for.
class Worker : public QObject {
public:
    explicit Worker(Mixer& mixer) : mixer_(mixer) {}

    void open() {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return;

        QAudioFormat format;
        format.setSampleRate(Mixer::kSampleRate);
        format.setChannelCount(Mixer::kChannels);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format)) {
            format.setSampleFormat(QAudioFormat::Float);
            if (!device.isFormatSupported(format))
                return;
        }

        generator_ = new MixerDevice(mixer_, format.sampleFormat());
        generator_->setParent(this);
        generator_->open(QIODevice::ReadOnly | QIODevice::Unbuffered);

        sink_ = new QAudioSink(device, format, this);
        sink_->setBufferSize(format.bytesForDuration(kBufferMs * 1000));
        stream_ = sink_->start();
        if (!stream_ || sink_->state() == QAudio::StoppedState) {
            stream_ = nullptr;
            return;
        }
        // Stopped with an error: the server refused the stream or went away. Stop feeding it.
        connect(sink_, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::StoppedState)
                stopFeeding();
        });

        timer_ = new QTimer(this);
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setInterval(kFeedMs);
        connect(timer_, &QTimer::timeout, this, [this] { feed(); });
        feed();
        timer_->start();
    }

    void close() {
        stopFeeding();
        if (sink_) {
            // Stopped before it is destroyed, or Qt's PulseAudio sink may abort.
            sink_->stop();
            delete sink_;
            sink_ = nullptr;
            QThread::msleep(kSettleMs);
        }
        delete generator_;
        generator_ = nullptr;
    }

private:
    void feed() {
        if (!stream_)
            return;
        const qsizetype room = sink_->bytesFree();  // negative once the stream has failed
        const qsizetype bytes = room - room % generator_->bytesPerFrame();
        if (bytes <= 0)
            return;
        if (bytes_.size() < static_cast<std::size_t>(bytes))
            bytes_.resize(static_cast<std::size_t>(bytes));
        const qint64 got = generator_->read(bytes_.data(), bytes);
        if (got > 0)
            stream_->write(bytes_.data(), got);
    }

    void stopFeeding() {
        if (timer_)
            timer_->stop();
        stream_ = nullptr;  // owned by the sink
    }

    Mixer& mixer_;
    MixerDevice* generator_ = nullptr;
    QAudioSink* sink_ = nullptr;
    QIODevice* stream_ = nullptr;
    QTimer* timer_ = nullptr;
    std::vector<char> bytes_;
};

}  // namespace

AudioOutput::AudioOutput(Mixer& mixer) : thread_(new QThread), worker_(new Worker(mixer)) {
    thread_->setObjectName(QStringLiteral("audio"));
    worker_->moveToThread(thread_);
    auto* worker = static_cast<Worker*>(worker_);
    QObject::connect(thread_, &QThread::started, worker, [worker] { worker->open(); });
    thread_->start(QThread::HighPriority);
}

AudioOutput::~AudioOutput() {
    auto* worker = static_cast<Worker*>(worker_);
    QMetaObject::invokeMethod(
        worker,
        [worker] {
            worker->close();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    if (thread_->wait(QDeadlineTimer(kShutdownWaitMs))) {
        delete worker_;
        delete thread_;
    }
    // Otherwise the thread is stuck inside the sound server's client library; leaving it (and
    // the objects it may still use) is the only safe thing. The process ends around it.
}

}  // namespace shmup::audio
