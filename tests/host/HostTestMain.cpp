// Entry point of the plug-in host tests: a temporary home folder and a running message manager
// for the whole run, as a real host has.

#include "support/TemporaryHome.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    const TemporaryHome home;

    // No test talks to whatever X server happens to run here (a parallel test's private Xvfb
    // may own ":0"); tests that need windows start their own server and name it.
    setenv ("DISPLAY", "brindlex-tests-no-display", 1);
    const juce::ScopedJuceInitialiser_GUI juce;

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
