#pragma once

#include <juce_events/juce_events.h>

#include <array>
#include <csignal>
#include <functional>

/**
    Brings SIGTERM and SIGHUP to the message thread. Linux sends them where other systems ask the
    application to quit (log-off, a service manager, a closed terminal), and nothing would save
    the state otherwise.

    Owns a pipe and the signal dispositions it replaced. The signal handler runs on whichever
    thread the kernel picks and only writes the signal number into the pipe; the message loop
    watches the other end and calls the callback on the message thread. Built and destroyed on
    the message thread, while the message manager exists; one bridge at a time.
*/
class QBSignalBridge
{
public:
    static constexpr std::array<int, 2> handledSignals { SIGTERM, SIGHUP };

    explicit QBSignalBridge (std::function<void (int signalNumber)> onSignal);
    ~QBSignalBridge();

    /** False when the pipe could not be made; signals then keep their previous handling. */
    bool isActive() const noexcept      { return readEnd >= 0; }

private:
    void readPendingSignals();

    std::function<void (int)> callback;
    int readEnd = -1;
    int writeEnd = -1;
    std::array<struct sigaction, handledSignals.size()> previousActions {};

    JUCE_DECLARE_NON_COPYABLE (QBSignalBridge)
};
