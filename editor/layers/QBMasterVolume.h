#pragma once

#include "editor/layers/QBSlider.h"

class QBManager;

namespace QBMasterVolume
{
    constexpr double interval = 0.001;
    constexpr double doubleClickValue = 0.75;

    /** Makes `slider` the master volume of the main and master pages: 0 to 1, linear, in the
        look `look`, under the target name "VOLUME MASTER", reset to 0.75 by a double-click.
        Its changes go to the master (which ignores an equal value and, in the plug-ins, writes
        the host parameter); a drag or a reset is one undo step. The owner follows the master's
        `masterVolumeChanged` itself. Message thread only. */
    void setUp (QBSlider& slider, QBManager& manager, juce::LookAndFeel& look);
}
