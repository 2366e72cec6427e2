/*
 * Carries signal numbers through a non-blocking pipe, one byte each, from the handler to a
 * callback run by the event loop. The constructor publishes the write end before it installs the
 * handlers. The destructor restores the old dispositions first, then withdraws the descriptor and
 * closes the pipe last.
 */
#include "standalone/QBSignalBridge.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    // The handler can reach no object: the pipe's write end is published here.
    std::atomic<int> signalPipe { -1 };

    static_assert (std::atomic<int>::is_always_lock_free, "the signal handler may only touch lock-free atomics");

    void writeSignalNumber (int signalNumber)
    {
        // write() can change errno, which the interrupted code may be about to read.
        const auto savedErrno = errno;
        const auto fd = signalPipe.load();

        if (fd >= 0)
        {
            const auto byte = (unsigned char) signalNumber;
            [[maybe_unused]] const auto written = ::write (fd, &byte, 1);   // a full pipe already holds a request
        }

        errno = savedErrno;
    }
}

QBSignalBridge::QBSignalBridge (std::function<void (int)> onSignal)
    : callback (std::move (onSignal))
{
    jassert (signalPipe.load() < 0);

    int ends[2];

    // Non-blocking ends keep the handler from stalling on a full pipe and let the read loop stop
    // once the pipe is empty.
    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    readEnd = ends[0];
    writeEnd = ends[1];
    signalPipe.store (writeEnd);

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { readPendingSignals(); });

    struct sigaction action {};
    action.sa_handler = writeSignalNumber;
    sigemptyset (&action.sa_mask);
    // System calls that can be restarted resume after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;

    for (size_t i = 0; i < handledSignals.size(); ++i)
        ::sigaction (handledSignals[i], &action, &previousActions[i]);
}

QBSignalBridge::~QBSignalBridge()
{
    if (! isActive())
        return;

    for (size_t i = 0; i < handledSignals.size(); ++i)
        ::sigaction (handledSignals[i], &previousActions[i], nullptr);

    signalPipe.store (-1);
    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (readEnd);
    ::close (writeEnd);
}

void QBSignalBridge::readPendingSignals()
{
    unsigned char received[16];

    for (;;)
    {
        const auto n = ::read (readEnd, received, sizeof (received));

        if (n <= 0)
            break;

        for (ssize_t i = 0; i < n; ++i)
            if (callback != nullptr)
                callback ((int) received[i]);
    }
}
