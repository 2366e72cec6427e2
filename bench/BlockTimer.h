#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

namespace bench
{

/** Times every iteration itself, so that the worst block can be reported beside the mean. */
class BlockTimer
{
public:
    template <typename Work>
    void time (benchmark::State& state, Work&& work)
    {
        state.SetIterationTime (time (std::forward<Work> (work)));
    }

    /** Times work that is not the iteration's own (an anchor timed in the same loop). */
    template <typename Work>
    double time (Work&& work)
    {
        const auto started = std::chrono::steady_clock::now();
        work();
        return record (std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count());
    }

    /** Counts work timed elsewhere (on another thread). */
    double record (double seconds)
    {
        worst = std::max (worst, seconds);
        total += seconds;
        ++count;
        return seconds;
    }

    double getMeanSeconds() const   { return count > 0 ? total / (double) count : 0.0; }
    double getWorstSeconds() const  { return worst; }

private:
    double worst = 0.0, total = 0.0;
    std::int64_t count = 0;
};

/** The timer's mean and worst, the anchor's mean and the one over the other (`x_anchor`). */
inline void reportAgainstAnchor (benchmark::State& state, const BlockTimer& timer, const BlockTimer& anchor)
{
    state.counters["mean_us"] = timer.getMeanSeconds() * 1.0e6;
    state.counters["worst_us"] = timer.getWorstSeconds() * 1.0e6;
    state.counters["anchor_us"] = anchor.getMeanSeconds() * 1.0e6;
    state.counters["x_anchor"] = timer.getMeanSeconds() / anchor.getMeanSeconds();
}

} // namespace bench
