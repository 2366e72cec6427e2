#pragma once

namespace qbr
{

/**
    Remembers which threads render audio. The processor marks the thread of every block it
    renders; code that may run there asks before it does anything that could allocate or wait
    (posting to the message queue does both on some platforms).

    A mark stays for the life of the thread: hosts render on dedicated threads, and the parameter
    changes a host delivers just before a block arrive on the thread that rendered the previous one.
    The message thread is never marked, whatever it renders (offline renders in tests).
*/
class RealtimeThread
{
public:
    /** Marks the calling thread as one that renders audio, unless it is the message thread. */
    static void markCurrent() noexcept;

    static bool isCurrent() noexcept;
};

} // namespace qbr
