#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

namespace qbr
{

/**
    One shared 20 ms timer that drives the editor's small animations (flashes, blinks, fades),
    instead of a timer per component.

    Owns one entry per animating component: a weak reference to the component and its step
    function. Every tick calls each step; an entry is dropped when its step returns false, when
    its component has been deleted (its step is then not called) or when `stop` removes it.

    Threads: `animate`, `stop` and the ticks run on the message thread only. `getShared` may be
    called on any thread; a spin lock guards the record of the shared instance.
*/
class Animator : public juce::Timer
{
public:
    /** Returns true while the animation goes on, false once it has finished. */
    using Step = std::function<bool()>;

    static constexpr int tickIntervalMs = 20;

    Animator();
    ~Animator() override;

    /** Returns the shared animator, creating it when nobody holds it. Any thread. The components
        that animate hold it for their whole life. */
    static std::shared_ptr<Animator> getShared();

    /** Adds the component's entry, or replaces its step; a replaced step is destroyed without
        being called. The new step is first called at the next tick, never from here. A null
        component gives an entry that the next tick drops. */
    void animate (juce::Component* component, Step step);

    /** Removes the component's entry, destroying its step without calling it. */
    void stop (juce::Component* component);

    void timerCallback() override;

private:
    struct Entry
    {
        juce::WeakReference<juce::Component> component;
        Step step;
        std::uint64_t addedAtTick = 0;
    };

    std::unordered_map<juce::Component*, Entry> entries;
    std::uint64_t tickCount = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Animator)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Animator)
};

} // namespace qbr
