#pragma once

#include "engine/performance/QBModulationParameter.h"
#include "engine/performance/QBModulationRanges.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

/**
    The target list of one modulation engine, handed to readers that take no lock.

    Every edit builds a new copy of the list on the editing thread and publishes it with one
    atomic exchange, so a reader never sees a list in the middle of an edit and an edit never
    waits for a reader. The audio thread takes the published copy once per block, under the
    owner's lock (`beginBlock`), and its lookups read that copy with no atomic operation at all.
    Any other thread pins the copy it reads with a reader count. A replaced copy is freed by a
    later edit (or the destructor) once it is not the audio thread's copy and no other reader is
    inside any copy: the audio thread never frees one. Besides the targets, each copy holds, for
    every entry of the range table, the first target whose name contains that entry's name, so a
    lookup by entry costs one index.

    Threads: `replace`, `beginBlock` and `getForBlock` only under the owner's lock, which
    serialises the editing threads (message thread, state loads) with the engine's block;
    `read`, `copy`, `contains` and `size` from any thread without a lock. Only the targets'
    values change inside a published copy, written by the block.
*/
class QBModulationTargets
{
public:
    using Target = std::pair<juce::String, QBModulationParameter>;
    using List = std::vector<Target>;
    static constexpr int noTarget = -1;

    /** One published copy of the list. */
    struct Snapshot
    {
        List targets;
        std::vector<std::vector<int>> rangeEntries;   // per target, the table entries its name contains
        std::array<int, QBModulationRanges::numEntries> firstTargetForEntry;

        /** The first target (in list order) whose name contains the entry's name, or `noTarget`. */
        int firstTargetFor (int entry) const noexcept   { return firstTargetForEntry[(size_t) entry]; }

        /** The first target whose name contains `name`, by comparing texts. */
        int firstTargetContaining (const juce::String& name) const noexcept;
    };

    QBModulationTargets();
    ~QBModulationTargets();

    int size() const noexcept       { return count.load (std::memory_order_acquire); }
    bool isEmpty() const noexcept   { return size() == 0; }

    /** Calls `reader (const Snapshot&)` with the copy this thread may read and returns its
        result: on the audio thread the copy of its block, elsewhere the published one, pinned. */
    template <typename Reader>
    decltype (auto) read (Reader&& reader) const
    {
        if (juce::Thread::getCurrentThreadId() == audioThread.load (std::memory_order_relaxed))
            return reader (*audioSnapshot);

        const Pin pin (*this);
        return reader (*pin.snapshot);
    }

    /** The targets as they are now, values included. */
    List copy() const;

    /** The published targets, for an edit to change. Under the owner's lock. */
    List copyForEditing() const             { return published.load (std::memory_order_relaxed)->targets; }

    /** Whether a target has exactly this name. */
    bool contains (const juce::String& name) const;

    /** Publishes a new list; made on the thread that runs the blocks, it is that thread's copy
        at once. Under the owner's lock. */
    void replace (List newTargets);

    /** The audio thread takes the published copy for its block (and its lookups until the next
        block). Under the owner's lock. */
    void beginBlock() noexcept;

    /** The block's copy, whose values the block writes. Under the owner's lock. */
    Snapshot& getForBlock() noexcept        { return *audioSnapshot; }

private:
    struct Pin
    {
        explicit Pin (const QBModulationTargets& owner) noexcept;
        ~Pin();

        const QBModulationTargets& owner;
        const Snapshot* snapshot;
    };

    std::unique_ptr<Snapshot> makeSnapshot (List newTargets) const;

    std::atomic<Snapshot*> published { nullptr };
    Snapshot* audioSnapshot = nullptr;   // the audio thread's copy; changed by it, under the lock
    std::atomic<juce::Thread::ThreadID> audioThread { nullptr };
    std::atomic<int> count { 0 };
    mutable std::atomic<int> readers { 0 };
    std::vector<std::unique_ptr<Snapshot>> retired;   // replaced copies not yet freed

    JUCE_DECLARE_NON_COPYABLE (QBModulationTargets)
};
