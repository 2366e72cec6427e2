/*
 * Collects parameter pointers under a spin lock and hands them to the report function from an
 * asynchronous callback.
 */
#include "core/QBHostReportQueue.h"

#include <algorithm>
#include <utility>

QBHostReportQueue::QBHostReportQueue (Report reportToHost)
    : report (std::move (reportToHost))
{
}

QBHostReportQueue::~QBHostReportQueue()
{
    // Stops a pending callback before the members it uses are destroyed.
    cancelPendingUpdate();
}

void QBHostReportQueue::post (QBExposedParameter& parameter) noexcept
{
    {
        const juce::SpinLock::ScopedLockType sl (waitingLock);
        const auto end = waiting.begin() + (std::ptrdiff_t) numWaiting;

        // Returning without a trigger is enough, since the post that queued this entry triggers
        // the update.
        if (std::find (waiting.begin(), end, &parameter) != end)
            return;

        if (numWaiting == capacity)
        {
            jassertfalse;   // more parameters than the instrument has
            return;
        }

        waiting[numWaiting++] = &parameter;
    }

    triggerAsyncUpdate();
}

void QBHostReportQueue::handleAsyncUpdate()
{
    // Copying the list out lets reports run unlocked, so a report may itself post.
    std::array<QBExposedParameter*, capacity> taken;
    size_t numTaken = 0;

    {
        const juce::SpinLock::ScopedLockType sl (waitingLock);
        std::copy_n (waiting.begin(), numWaiting, taken.begin());
        numTaken = std::exchange (numWaiting, size_t {});
    }

    for (size_t i = 0; i < numTaken; ++i)
        report (*taken[i]);
}
