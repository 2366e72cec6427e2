/*
 * Checks both sides of the counter: what it has to count and what it has to leave out. The first
 * two tests run tables of cases, each under a fresh counter and each expected to allocate exactly
 * once. The others cover a second thread, nested counters and a span without allocations.
 */
#include "support/AllocationCounter.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <atomic>
#include <thread>
#include <vector>

namespace
{

// Stores through a volatile pointer, so the compiler cannot drop an allocation it can see the
// end of.
void* volatile sink = nullptr;

TEST (AllocationCounterTest, CountsEveryFormOfOperatorNew)
{
    // An alignment of 64 is above what plain operator new guarantees on common platforms, so the
    // compiler picks the align_val_t overloads.
    struct alignas (64) OverAligned { char bytes[64]; };

    struct Case
    {
        const char* what;
        // A plain function pointer, which a lambda without captures converts to, so making the
        // call allocates nothing itself.
        void (*allocateAndRelease)();
    };

    const std::vector<Case> cases {
        { "new",                 [] { auto* p = new int (1); sink = p; delete p; } },
        { "new[]",               [] { auto* p = new int[4]; sink = p; delete[] p; } },
        { "nothrow new",         [] { auto* p = new (std::nothrow) int (1); sink = p; delete p; } },
        { "nothrow new[]",       [] { auto* p = new (std::nothrow) int[4]; sink = p; delete[] p; } },
        { "aligned new",         [] { auto* p = new OverAligned; sink = p; delete p; } },
        { "aligned new[]",       [] { auto* p = new OverAligned[2]; sink = p; delete[] p; } },
        { "aligned nothrow new", [] { auto* p = new (std::nothrow) OverAligned; sink = p; delete p; } },
        { "std::vector",         [] { std::vector<int> v; v.reserve (100); sink = v.data(); } },
        { "juce::String",        [] { juce::String s ("a string longer than any small-string buffer"); sink = &s; } },
    };

    for (const auto& c : cases)
    {
        // Stands before the counter because recording a trace may allocate.
        SCOPED_TRACE (c.what);

        const ScopedAllocationCounter counter;
        c.allocateAndRelease();
        EXPECT_EQ (counter.count(), 1u);
    }
}

TEST (AllocationCounterTest, CountsTheCAllocatorThatJuceContainersUse)
{
#if ! defined (__GLIBC__)
    GTEST_SKIP() << "the C allocator is only counted with the GNU C library";
#else
    struct Case
    {
        const char* what;
        void (*allocateAndRelease)();
    };

    const std::vector<Case> cases {
        { "malloc",          [] { sink = std::malloc (32); std::free (sink); } },
        { "calloc",          [] { sink = std::calloc (4, 8); std::free (sink); } },
        { "aligned_alloc",   [] { sink = std::aligned_alloc (64, 128); std::free (sink); } },
        { "juce::HeapBlock", [] { juce::HeapBlock<float> block (256); sink = block.get(); } },
        { "juce::Array",     [] { juce::Array<int> a; a.add (1); sink = a.data(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        const ScopedAllocationCounter counter;
        c.allocateAndRelease();
        EXPECT_EQ (counter.count(), 1u);
    }
#endif
}

TEST (AllocationCounterTest, IgnoresAllocationsOfOtherThreads)
{
    // The thread is started and joined outside the counted span: only its allocations fall
    // inside it, and the counting thread waits for them without allocating.
    std::atomic<int> stage { 0 };

    // Stage 0 holds this thread back, 1 lets it allocate and 2 reports that it is done. Its own
    // counting flag stays false, so its ten allocations are not noted.
    std::thread other ([&stage]
    {
        while (stage.load() != 1) std::this_thread::yield();

        for (int i = 0; i < 10; ++i)
        {
            auto* p = new int (i);
            sink = p;
            delete p;
        }

        stage.store (2);
    });

    size_t counted = 0;

    {
        const ScopedAllocationCounter counter;
        stage.store (1);

        while (stage.load() != 2) std::this_thread::yield();

        // Read while the counter lives; the join and the check come after its span.
        counted = counter.count();
    }

    other.join();
    EXPECT_EQ (counted, 0u);
}

TEST (AllocationCounterTest, NestedCountersEachSeeTheirOwnSpan)
{
    const ScopedAllocationCounter outer;
    std::unique_ptr<int> first (new int (1));
    sink = first.get();

    {
        const ScopedAllocationCounter inner;
        std::unique_ptr<int> second (new int (2));
        sink = second.get();
        // This check also runs inside the outer span, so the outer total of 3 needs a passing
        // check to allocate nothing.
        EXPECT_EQ (inner.count(), 1u);
    }

    // Counted only if the inner counter's destructor left counting switched on.
    std::unique_ptr<int> third (new int (3));
    sink = third.get();
    EXPECT_EQ (outer.count(), 3u);
}

TEST (AllocationCounterTest, CountsNothingWhenNothingIsAllocated)
{
    std::vector<int> reserved;
    // Allocates before the counter exists. The 16 elements then fit the reserved capacity; growing
    // beyond it would allocate.
    reserved.reserve (16);

    const ScopedAllocationCounter counter;

    for (int i = 0; i < 16; ++i)
        reserved.push_back (i);

    EXPECT_EQ (counter.count(), 0u);
}

} // namespace
