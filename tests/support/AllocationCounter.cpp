/*
 * Keeps a tally of allocations per thread and feeds it from the allocator the build uses:
 * sanitizer hooks, replaced C entry points, or the replaced C++ operators alone. Both builds
 * without the sanitizer supply the same three raw functions, and one shared set of operator new
 * and delete is built on them. ScopedAllocationCounter switches the thread's flag on and reports
 * the difference between two readings of the tally.
 */
#include "support/AllocationCounter.h"

#include <cstdio>
#include <cstdlib>
#include <new>

//==============================================================================
// Per-thread bookkeeping. Both variables are constant-initialised, so reaching them needs no
// thread-local initialisation call, which matters inside malloc.
namespace
{
    thread_local bool countingOnThisThread = false;
    // Only ever grows. Counters compare readings instead of resetting it, which is what lets
    // nested ones share it.
    thread_local std::size_t allocationsOnThisThread = 0;

    inline void noteAllocation() noexcept
    {
        if (countingOnThisThread)
            ++allocationsOnThisThread;
    }
}

//==============================================================================
#if defined (__SANITIZE_ADDRESS__)

// Under AddressSanitizer the sanitizer owns malloc and operator new: replacing them would hand
// its memory to the C library's free. Its allocator reports every allocation to hooks instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*onAllocate) (const volatile void*, std::size_t),
                                                          void (*onFree) (const volatile void*));

namespace
{
    void countSanitizerAllocation (const volatile void*, std::size_t) noexcept     { noteAllocation(); }
    void ignoreSanitizerFree (const volatile void*) noexcept                       {}

    // A counter that hears nothing would let every "allocates nothing" test pass unseen: a
    // sanitizer that takes no hook stops the test instead.
    void installSanitizerHooks()
    {
        // The static installs the hooks once per process, at the first counter; later counters
        // only check the stored result.
        static const auto installed = __sanitizer_install_malloc_and_free_hooks (countSanitizerAllocation, ignoreSanitizerFree);

        if (installed == 0)
        {
            std::fputs ("AllocationCounter: the sanitizer took no allocation hook, so nothing could be counted\n", stderr);
            std::abort();
        }
    }
}

//==============================================================================
// The C allocator. With the GNU C library the public entry points are replaced as well, and
// everything forwards to the library's own implementation.
#elif defined (__GLIBC__)

extern "C"
{
    // The library's own entry points. The replacements below must forward to these, because a call
    // to std::malloc from here would come straight back into the replacement.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void  __libc_free (void*);

    // Counts the request before its outcome is known, so a failed allocation is counted too. The
    // same holds for the other replacements that note before forwarding.
    void* malloc (std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    // A resize counts as one allocation whether or not the block moves, and so does a null
    // pointer, where realloc acts as malloc.
    void* realloc (void* pointer, std::size_t size) noexcept
    {
        if (size != 0)
            noteAllocation();

        return __libc_realloc (pointer, size);
    }

    // Counts nothing, but is replaced with the rest so that the whole family goes to one
    // implementation.
    void free (void* pointer) noexcept
    {
        __libc_free (pointer);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        // A power of two has a single bit set: 64 & 63 is 0, while 24 & 23 is 16. The test for
        // zero comes first because 0 would pass the bit test. With 8-byte pointers an alignment of
        // 4 is a power of two but still refused, since 4 % 8 is not 0.
        const auto isPowerOfTwo = alignment != 0 && (alignment & (alignment - 1)) == 0;

        if (! isPowerOfTwo || alignment % sizeof (void*) != 0)
            return 22;   // EINVAL

        // Refused alignments have returned by now and are not counted. The result pointer is
        // written only on success, and errors are returned as codes.
        noteAllocation();

        if (auto* memory = __libc_memalign (alignment, size))
        {
            *result = memory;
            return 0;
        }

        return 12;   // ENOMEM
    }
}

namespace
{
    // Uncounted ways to the heap for the operators below, which note each allocation themselves;
    // going through the replaced malloc would count it twice.
    void* rawAllocate (std::size_t size) noexcept                           { return __libc_malloc (size); }
    void* rawAllocateAligned (std::size_t size, std::size_t alignment) noexcept { return __libc_memalign (alignment, size); }
    void  rawFree (void* pointer) noexcept                                  { __libc_free (pointer); }
}

#else

namespace
{
    void* rawAllocate (std::size_t size) noexcept   { return std::malloc (size); }

    // Rounds the size up to the next multiple: 100 bytes at alignment 64 become (100 + 63) / 64 *
    // 64 = 128, and 128 stays 128.
    void* rawAllocateAligned (std::size_t size, std::size_t alignment) noexcept
    {
        // aligned_alloc wants a size that is a multiple of the alignment.
        return std::aligned_alloc (alignment, (size + alignment - 1) / alignment * alignment);
    }

    void rawFree (void* pointer) noexcept           { std::free (pointer); }
}

#endif

#if ! defined (__SANITIZE_ADDRESS__)

//==============================================================================
// operator new and delete. The C allocator's counting is bypassed here, so each allocation is
// counted exactly once.
namespace
{
    // Empty counterpart of the sanitizer version, so the counter's constructor is the same in
    // every build.
    void installSanitizerHooks() {}

    // Notes the allocation once, ahead of the loop, so retries after a new-handler do not add to
    // the count. The loop ends with memory, with bad_alloc when no handler is set, or with
    // whatever the handler throws.
    void* allocateOrThrow (std::size_t size)
    {
        noteAllocation();

        // operator new must return a non-null pointer even for zero bytes, but malloc (0) may
        // return null, which the loop would take for a failure.
        if (size == 0)
            size = 1;

        for (;;)
        {
            if (auto* memory = rawAllocate (size))
                return memory;

            // Read again on each round, because a handler may install another one or remove
            // itself.
            auto handler = std::get_new_handler();

            if (handler == nullptr)
                throw std::bad_alloc();

            handler();
        }
    }

    // The same contract as allocateOrThrow, with the alignment passed on to the raw allocator.
    void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
    {
        noteAllocation();

        if (size == 0)
            size = 1;

        for (;;)
        {
            if (auto* memory = rawAllocateAligned (size, static_cast<std::size_t> (alignment)))
                return memory;

            auto handler = std::get_new_handler();

            if (handler == nullptr)
                throw std::bad_alloc();

            handler();
        }
    }

    // Gives the nothrow forms the same counting and new-handler retries as the throwing ones, then
    // turns any exception into null, including one thrown by a handler.
    template <typename Allocate>
    void* allocateOrNull (Allocate&& allocate) noexcept
    {
        try
        {
            return allocate();
        }
        catch (...)
        {
            return nullptr;
        }
    }
}

void* operator new (std::size_t size)                                       { return allocateOrThrow (size); }
void* operator new[] (std::size_t size)                                     { return allocateOrThrow (size); }
void* operator new (std::size_t size, std::align_val_t alignment)           { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment)         { return allocateAlignedOrThrow (size, alignment); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull ([size] { return allocateOrThrow (size); });
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull ([size] { return allocateOrThrow (size); });
}

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateOrNull ([size, alignment] { return allocateAlignedOrThrow (size, alignment); });
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateOrNull ([size, alignment] { return allocateAlignedOrThrow (size, alignment); });
}

// Every form can end in rawFree: plain and aligned blocks both come from the C library's heap,
// whose free needs neither size nor alignment.
void operator delete (void* pointer) noexcept                                                   { rawFree (pointer); }
void operator delete[] (void* pointer) noexcept                                                 { rawFree (pointer); }
void operator delete (void* pointer, std::size_t) noexcept                                      { rawFree (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept                                    { rawFree (pointer); }
void operator delete (void* pointer, const std::nothrow_t&) noexcept                            { rawFree (pointer); }
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept                          { rawFree (pointer); }
void operator delete (void* pointer, std::align_val_t) noexcept                                 { rawFree (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept                               { rawFree (pointer); }
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept                    { rawFree (pointer); }
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept                  { rawFree (pointer); }
void operator delete (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept          { rawFree (pointer); }
void operator delete[] (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept        { rawFree (pointer); }

#endif

//==============================================================================
ScopedAllocationCounter::ScopedAllocationCounter()
    : countAtStart (allocationsOnThisThread),
      wasCounting (countingOnThisThread)
{
    // Comes before the flag is set, so a thread's first counter does not count what the
    // installation itself may allocate.
    installSanitizerHooks();
    countingOnThisThread = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    // Puts back the earlier state instead of false, so an outer counter goes on counting. This
    // relies on nested counters ending in reverse order of their creation.
    countingOnThisThread = wasCounting;
}

std::size_t ScopedAllocationCounter::count() const
{
    // Can be read repeatedly: a counter created at a tally of 5 reports 3 once the tally is 8.
    return allocationsOnThisThread - countAtStart;
}
