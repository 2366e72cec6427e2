#pragma once

#include <cstddef>

/**
    Counts the heap allocations that the current thread makes while the counter lives.

    The test binary replaces the global operator new and operator delete in all their standard
    forms (plain, array, nothrow, aligned, sized); with the GNU C library it also stands in front
    of malloc, calloc, realloc and the aligned C allocators, which is where JUCE's containers
    (HeapBlock, Array, MidiBuffer, AudioBuffer) get their memory. Every allocation is forwarded
    to the C library unchanged; it is only counted when the allocating thread has a counter
    alive. Releasing memory is never counted, and neither is a realloc to size zero.

    Under AddressSanitizer nothing is replaced (the sanitizer owns the allocator): the counter
    hears every allocation through the sanitizer's allocation hooks instead.

    Counters nest: an inner counter sees only the allocations made while it lives, and the outer
    one keeps counting afterwards. Construct, query and destroy a counter on the same thread.
*/
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    /** The allocations this thread has made since the counter was created. */
    std::size_t count() const;

private:
    std::size_t countAtStart;
    bool wasCounting;
};
