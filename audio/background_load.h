#pragma once
// A file read and decoded beside the program's start-up, on a thread of its own that may
// outlive its owner: start-up never waits for it, and an owner that is gone or has given the
// result up leaves the thread to free what it made.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace shmup::audio {

template <class Result>
class BackgroundLoad {
public:
    // Runs `load` on a thread of its own (or here and now, where no thread can be had). Once
    // it returns, `arrived` is given its result under the lock, unless the load was given up
    // by then; what `arrived` leaves in it is kept as the result.
    explicit BackgroundLoad(std::function<Result()> load, std::function<void(Result&)> arrived = {})
        : state_(std::make_shared<State>()) {
        auto run = [state = state_, load = std::move(load), arrived = std::move(arrived)] {
            Result result = load();
            std::unique_lock lock(state->mutex);
            if (!state->givenUp) {
                if (arrived)
                    arrived(result);
                state->result = std::move(result);
            }
            state->done = true;
            state->finished.notify_all();
            lock.unlock();
            // A result given up meanwhile is freed here, outside the lock.
        };
        try {
            std::thread(run).detach();
        } catch (const std::system_error&) {
            run();
        }
    }
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;

    // Calls f(result) under the lock: the result once it has arrived, an empty one until then.
    template <class F>
    decltype(auto) access(F&& f) {
        std::lock_guard lock(state_->mutex);
        return std::forward<F>(f)(state_->result);
    }
    // Nothing arrives from now on: a load still running throws its result away as it ends.
    // Calls f(result) under the lock, for whatever has arrived already.
    template <class F>
    decltype(auto) giveUp(F&& f) {
        std::lock_guard lock(state_->mutex);
        state_->givenUp = true;
        return std::forward<F>(f)(state_->result);
    }
    // Waits until the load has ended, whether or not it made anything; for tests.
    void wait() {
        std::unique_lock lock(state_->mutex);
        state_->finished.wait(lock, [this] { return state_->done; });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable finished;
        Result result{};
        bool done = false;
        bool givenUp = false;
    };
    std::shared_ptr<State> state_;
};

}  // namespace shmup::audio
