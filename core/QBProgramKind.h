#pragma once

/**
    Whether this process is the standalone program or a plug-in inside a host. The two differ in
    a few places (host parameters, host transport, host MIDI output). Tests switch between both
    behaviours in one binary through the scoped override.
*/
namespace QBProgramKind
{
    bool isStandaloneProgram();

    /** Makes `isStandaloneProgram` answer `standalone` while it lives. For tests only. */
    class ScopedOverride
    {
    public:
        explicit ScopedOverride (bool standalone);
        ~ScopedOverride();

        ScopedOverride (const ScopedOverride&) = delete;
        ScopedOverride& operator= (const ScopedOverride&) = delete;

    private:
        int previous;
    };
}
