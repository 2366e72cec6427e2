#include "core/qbr/Animator.h"

#include "core/qbr/SharedInstance.h"

#include <utility>
#include <vector>

namespace qbr
{

Animator::Animator()
{
    startTimer (tickIntervalMs);
}

Animator::~Animator()
{
    stopTimer();
}

std::shared_ptr<Animator> Animator::getShared()
{
    return SharedInstance<Animator>::getOrCreate ([] { return std::make_shared<Animator>(); });
}

void Animator::animate (juce::Component* component, Step step)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto [it, inserted] = entries.try_emplace (component);
    auto& entry = it->second;

    // Also refreshed on replacement: a new component may sit where a deleted one was.
    entry.component = component;
    entry.step = std::move (step);

    if (inserted)
        entry.addedAtTick = tickCount;
}

void Animator::stop (juce::Component* component)
{
    JUCE_ASSERT_MESSAGE_THREAD

    entries.erase (component);
}

void Animator::timerCallback()
{
    ++tickCount;

    if (entries.empty())
        return;

    // Steps may call animate or stop, which would invalidate iterators into the map, so the
    // tick walks a copy of the keys and looks each one up again.
    std::vector<juce::Component*> order;
    order.reserve (entries.size());

    for (const auto& [component, entry] : entries)
        order.push_back (component);

    const juce::WeakReference<Animator> self (this);

    for (auto* key : order)
    {
        auto it = entries.find (key);

        // Gone: stopped by an earlier step. New: added by a step of this tick, first runs at the next.
        if (it == entries.end() || it->second.addedAtTick == tickCount)
            continue;

        if (it->second.component == nullptr || it->second.step == nullptr)
        {
            entries.erase (it);
            continue;
        }

        // Called from a local so that animate or stop inside the step cannot destroy it mid-call.
        auto step = std::exchange (it->second.step, nullptr);
        const auto goesOn = step();

        // A step may release the last holder of the animator (by deleting its own component).
        if (self == nullptr)
            return;

        it = entries.find (key);

        if (it == entries.end() || it->second.step != nullptr)
            continue;   // stopped, or given a new step, during its own call: that wins

        if (goesOn)
            it->second.step = std::move (step);
        else
            entries.erase (it);
    }
}

} // namespace qbr
