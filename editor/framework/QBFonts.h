#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The editor's four faces of Inter, embedded in the program so that text looks the same on
    every system. Each factory parses its face once per process and hands out copies; every
    height is scaled by the settings' extra font height (0 to 20 percent), read at each call so
    that a changed setting reaches all text laid out afterwards. Called on the message thread.
*/
class QBFonts
{
public:
    static juce::Font getLightFont (float height, float extraKerning);
    static juce::Font getRegularFont (float height, float extraKerning);
    static juce::Font getMediumFont (float height, float extraKerning);
    static juce::Font getSemiBoldFont (float height, float extraKerning);

    /** `height` enlarged by the settings' extra font height. */
    static float getScaledHeight (float height);

private:
    static juce::Font withSize (const juce::Font& face, float height, float extraKerning);
};
