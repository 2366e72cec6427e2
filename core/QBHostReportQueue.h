#pragma once

#include "core/qbr/RealtimeAsyncUpdater.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>

class QBExposedParameter;

/**
    The host parameters whose engines moved them off the message thread and whose hosts still
    have to hear of it. Any thread posts a parameter without allocating; the message thread then
    reports each waiting parameter once, oldest first, through the report function.

    A parameter already waiting is not queued again: its report tells the host the value the
    parameter holds when the report runs, which covers every later move too.

    Threads: `post` from any thread (a spin lock the message thread holds only to take the list);
    construction, destruction and reports on the message thread. Destroying the queue drops
    whatever still waits.
*/
class QBHostReportQueue : private qbr::RealtimeAsyncUpdater
{
public:
    using Report = std::function<void (QBExposedParameter&)>;

    // More than all the instrument's host parameters, so every one of them can wait at once.
    static constexpr size_t capacity = 1024;

    explicit QBHostReportQueue (Report reportToHost);
    ~QBHostReportQueue() override;

    void post (QBExposedParameter& parameter) noexcept;

private:
    void handleAsyncUpdate() override;

    Report report;
    std::array<QBExposedParameter*, capacity> waiting {};
    size_t numWaiting = 0;
    juce::SpinLock waitingLock;

    JUCE_DECLARE_NON_COPYABLE (QBHostReportQueue)
};
