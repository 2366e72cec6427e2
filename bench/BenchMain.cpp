// The benchmarks' entry point: like the tests, they never read or write the real home folder,
// and the sample files they generate live in the temporary one.

#include "support/TemporaryHome.h"

#include <benchmark/benchmark.h>

int main (int argc, char** argv)
{
    const TemporaryHome home;

    ::benchmark::Initialize (&argc, argv);

    if (::benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
