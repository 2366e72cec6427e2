/*
 * Keeps one flag per thread, false until marked and never cleared, so asking takes no lock.
 */
#include "core/qbr/RealtimeThread.h"

#include <juce_events/juce_events.h>

namespace qbr
{

namespace
{
    thread_local bool rendersAudio = false;
}

void RealtimeThread::markCurrent() noexcept
{
    if (rendersAudio)
        return;

    // Without a message manager, the caller is marked.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
        return;

    rendersAudio = true;
}

bool RealtimeThread::isCurrent() noexcept
{
    return rendersAudio;
}

} // namespace qbr
