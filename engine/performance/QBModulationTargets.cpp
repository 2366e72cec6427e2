#include "engine/performance/QBModulationTargets.h"

#include <algorithm>
#include <unordered_map>

int QBModulationTargets::Snapshot::firstTargetContaining (const juce::String& name) const noexcept
{
    for (size_t i = 0; i < targets.size(); ++i)
        if (targets[i].first.contains (name))
            return (int) i;

    return noTarget;
}

//==============================================================================
QBModulationTargets::Pin::Pin (const QBModulationTargets& o) noexcept
    : owner (o)
{
    // The count goes up before the pointer is read: an edit that then sees no reader knows that
    // every later reader reads its new copy.
    owner.readers.fetch_add (1, std::memory_order_seq_cst);
    snapshot = owner.published.load (std::memory_order_seq_cst);
}

QBModulationTargets::Pin::~Pin()
{
    owner.readers.fetch_sub (1, std::memory_order_release);
}

//==============================================================================
QBModulationTargets::QBModulationTargets()
{
    published.store (makeSnapshot ({}).release());
    audioSnapshot = published.load();
}

void QBModulationTargets::beginBlock() noexcept
{
    audioThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
    audioSnapshot = published.load (std::memory_order_relaxed);
}

QBModulationTargets::~QBModulationTargets()
{
    delete published.load();
}

QBModulationTargets::List QBModulationTargets::copy() const
{
    return read ([] (const Snapshot& s) { return s.targets; });
}

bool QBModulationTargets::contains (const juce::String& name) const
{
    return read ([&name] (const Snapshot& s)
    {
        return std::any_of (s.targets.begin(), s.targets.end(), [&name] (const Target& t) { return t.first == name; });
    });
}

void QBModulationTargets::replace (List newTargets)
{
    auto fresh = makeSnapshot (std::move (newTargets));
    const auto newCount = (int) fresh->targets.size();
    std::unique_ptr<Snapshot> old (published.exchange (fresh.release(), std::memory_order_seq_cst));
    count.store (newCount, std::memory_order_release);
    retired.push_back (std::move (old));

    if (juce::Thread::getCurrentThreadId() == audioThread.load (std::memory_order_relaxed))
        audioSnapshot = published.load (std::memory_order_relaxed);

    // With no pinned reader inside a copy now, none can still hold a replaced one; the audio
    // thread keeps its block's copy until it takes the next one.
    if (readers.load (std::memory_order_seq_cst) == 0)
        std::erase_if (retired, [this] (const std::unique_ptr<Snapshot>& s) { return s.get() != audioSnapshot; });
}

std::unique_ptr<QBModulationTargets::Snapshot> QBModulationTargets::makeSnapshot (List newTargets) const
{
    auto snapshot = std::make_unique<Snapshot>();
    snapshot->targets = std::move (newTargets);
    snapshot->firstTargetForEntry.fill (noTarget);
    snapshot->rangeEntries.reserve (snapshot->targets.size());

    // Names the current copy already resolved keep their entries: an edit of one target does
    // not search the table for every other.
    std::unordered_map<juce::String, const std::vector<int>*> known;

    if (const auto* current = published.load (std::memory_order_relaxed))
        for (size_t i = 0; i < current->targets.size(); ++i)
            known.emplace (current->targets[i].first, &current->rangeEntries[i]);

    const auto& table = QBModulationRanges::getInstance();

    for (size_t i = 0; i < snapshot->targets.size(); ++i)
    {
        const auto& name = snapshot->targets[i].first;
        const auto found = known.find (name);
        snapshot->rangeEntries.push_back (found != known.end() ? *found->second : table.findNamesContainedIn (name));

        for (const auto entry : snapshot->rangeEntries.back())
            if (snapshot->firstTargetForEntry[(size_t) entry] == noTarget)
                snapshot->firstTargetForEntry[(size_t) entry] = (int) i;
    }

    return snapshot;
}
