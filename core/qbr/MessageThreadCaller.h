#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace qbr
{

/**
    Runs calls on one object on the message thread: at once when the caller is the message
    thread, otherwise posted to it. A posted call holds the object only weakly and does nothing
    when it arrives after the object has gone, so the object may be destroyed while calls to it
    are still on their way. Posted calls run in posting order.

    Threads: `call` from any thread; the caller is made and destroyed with its object, on the
    message thread (which is what makes the check of a posted call safe).
*/
template <typename Owner>
class MessageThreadCaller
{
public:
    explicit MessageThreadCaller (Owner& ownerToCall)
        : owner (std::make_shared<Owner*> (&ownerToCall))
    {
    }

    void call (std::function<void (Owner&)> function) const
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            function (**owner);
            return;
        }

        juce::MessageManager::callAsync ([target = std::weak_ptr<Owner*> (owner), function = std::move (function)]
        {
            if (const auto alive = target.lock())
                function (**alive);
        });
    }

private:
    std::shared_ptr<Owner*> owner;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadCaller)
};

} // namespace qbr
