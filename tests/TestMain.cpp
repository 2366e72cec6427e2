// The test binary's entry point: no test touches the real home folder.

#include "support/FakeMidiDevices.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    const TemporaryHome home;

    // No test talks to whatever X server happens to run here (a parallel test's private Xvfb
    // may own ":0"); tests that need windows start their own server and name it.
    setenv ("DISPLAY", "brindlex-tests-no-display", 1);

    // Nor does any depend on the machine's MIDI devices: every instance starts with none.
    QBMidiDevices::setFactory ([] { return FakeMidiSystem().makeDevices(); });

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
