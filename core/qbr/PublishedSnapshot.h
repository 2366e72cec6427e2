#pragma once

#include <atomic>
#include <memory>
#include <vector>

namespace qbr
{

/**
    An object that is never changed once made: one thread replaces it by a new copy, and any
    thread reads the current copy without a lock, without waiting and without allocating.

    `publish` swaps the new copy in with one atomic exchange and keeps the one it replaced. A
    reader pins the current copy with a reader count for as long as it reads it. The publishing
    thread frees replaced copies (in `publish` or `freeReplaced`) at a moment when no reader is
    inside any copy: a reader that starts after the exchange reads the new copy, so none can still
    hold a replaced one. Readers never free anything; a copy that cannot be freed yet waits for
    the next `freeReplaced`.

    Threads: `publish` and `freeReplaced` from one thread at a time (the owner's message thread);
    `Reader` from any thread; destruction when no reader is left.
*/
template <typename Type>
class PublishedSnapshot
{
public:
    PublishedSnapshot() = default;
    ~PublishedSnapshot()                        { delete current.load(); }

    PublishedSnapshot (const PublishedSnapshot&) = delete;
    PublishedSnapshot& operator= (const PublishedSnapshot&) = delete;

    /** Makes `fresh` the copy that readers get from now on. */
    void publish (std::unique_ptr<Type> fresh)
    {
        std::unique_ptr<Type> old (current.exchange (fresh.release(), std::memory_order_seq_cst));

        if (old != nullptr)
            replaced.push_back (std::move (old));

        freeReplaced();
    }

    /** Frees the replaced copies, unless a reader is inside a copy right now. */
    void freeReplaced()
    {
        if (! replaced.empty() && readers.load (std::memory_order_seq_cst) == 0)
            replaced.clear();
    }

    /** How many replaced copies wait to be freed. Publishing thread. */
    size_t getNumReplaced() const noexcept      { return replaced.size(); }

    /** The current copy (null before the first `publish`), pinned while the reader lives. */
    class Reader
    {
    public:
        explicit Reader (const PublishedSnapshot& ownerToRead) noexcept
            : owner (ownerToRead)
        {
            // The count goes up before the pointer is read: a publisher that then sees no
            // reader knows that every later reader gets its new copy.
            owner.readers.fetch_add (1, std::memory_order_seq_cst);
            snapshot = owner.current.load (std::memory_order_seq_cst);
        }

        ~Reader()                               { owner.readers.fetch_sub (1, std::memory_order_release); }

        Reader (const Reader&) = delete;
        Reader& operator= (const Reader&) = delete;

        const Type* get() const noexcept        { return snapshot; }
        const Type* operator->() const noexcept { return snapshot; }
        const Type& operator*() const noexcept  { return *snapshot; }

    private:
        const PublishedSnapshot& owner;
        const Type* snapshot = nullptr;
    };

private:
    std::atomic<Type*> current { nullptr };
    mutable std::atomic<int> readers { 0 };
    std::vector<std::unique_ptr<Type>> replaced;
};

} // namespace qbr
