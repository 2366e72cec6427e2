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
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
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

} // namespace bench
