#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace qbr
{

/**
    A move-only `void()` callable stored inside the object, never on the heap.

    Queued notifications are made on the audio thread, where nothing may allocate; a callable
    that does not fit is refused when it is compiled rather than allocated at run time.
*/
class InlineCall
{
public:
    static constexpr size_t capacity = 96;

    template <typename Fn, typename = std::enable_if_t<! std::is_same_v<std::decay_t<Fn>, InlineCall>>>
    InlineCall (Fn&& fn)   // NOLINT: implicit on purpose, like std::function
    {
        using Stored = std::decay_t<Fn>;
        static_assert (sizeof (Stored) <= capacity, "callable too large to queue without allocating");
        static_assert (alignof (Stored) <= alignof (std::max_align_t));

        new (storage) Stored (std::forward<Fn> (fn));
        ops = &opsFor<Stored>;
    }

    InlineCall (InlineCall&& other) noexcept
        : ops (other.ops)
    {
        if (ops != nullptr)
            ops->moveTo (other.storage, storage);

        other.reset();
    }

    InlineCall& operator= (InlineCall&& other) noexcept
    {
        if (this != &other)
        {
            reset();
            ops = other.ops;

            if (ops != nullptr)
                ops->moveTo (other.storage, storage);

            other.reset();
        }

        return *this;
    }

    InlineCall (const InlineCall&) = delete;
    InlineCall& operator= (const InlineCall&) = delete;

    ~InlineCall() { reset(); }

    void operator()() { if (ops != nullptr) ops->invoke (storage); }

private:
    struct Ops
    {
        void (*invoke) (void*);
        void (*moveTo) (void* from, void* to);
        void (*destroy) (void*);
    };

    template <typename Stored>
    static constexpr Ops opsFor {
        [] (void* p) { (*static_cast<Stored*> (p))(); },
        [] (void* from, void* to) { new (to) Stored (std::move (*static_cast<Stored*> (from))); },
        [] (void* p) { static_cast<Stored*> (p)->~Stored(); }
    };

    void reset() noexcept
    {
        if (ops != nullptr)
            ops->destroy (storage);

        ops = nullptr;
    }

    alignas (std::max_align_t) std::byte storage[capacity];
    const Ops* ops = nullptr;
};

} // namespace qbr
