// The benchmarks' entry point: like the tests, they never read or write the real home folder,
// and the sample files they generate live in the temporary one. Nor do they talk to an X
// server: the editor's benchmarks draw into windows that need none.

#include "support/TemporaryHome.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    const TemporaryHome home;
    setenv ("DISPLAY", "brindlex-bench-no-display", 1);

    ::benchmark::Initialize (&argc, argv);

    if (::benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
