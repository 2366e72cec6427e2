#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace bench
{

/**
    A thread of its own that runs the work handed to it, one piece at a time, as a host's audio
    thread does: off the message thread, where the engine takes its real-time paths (the message
    thread, where the benchmarks set their instruments up, takes others). `run` waits for the
    piece and returns how long it took on that thread, the hand-over left out.
*/
class AudioThread
{
public:
    AudioThread() : thread ([this] { serve(); }) {}

    ~AudioThread()
    {
        {
            const std::lock_guard<std::mutex> guard (mutex);
            stopping = true;
        }

        wake.notify_all();
        thread.join();
    }

    double run (std::function<void()> work)
    {
        std::unique_lock<std::mutex> guard (mutex);
        job = std::move (work);
        pending = true;
        wake.notify_all();
        finished.wait (guard, [this] { return ! pending; });
        return seconds;
    }

private:
    void serve()
    {
        std::unique_lock<std::mutex> guard (mutex);

        for (;;)
        {
            wake.wait (guard, [this] { return pending || stopping; });

            if (stopping)
                return;

            const auto started = std::chrono::steady_clock::now();
            job();
            seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
            pending = false;
            finished.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake, finished;
    std::function<void()> job;
    double seconds = 0.0;
    bool pending = false, stopping = false;
    std::thread thread;   // last: it starts serving once everything above exists
};

} // namespace bench
