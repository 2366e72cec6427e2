#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QBManager;

/**
    What a page or strip shows until its own drawing is built: a rounded plate in the theme with
    the view's name, edged in the current pack colour it stands for, and a log of the calls the
    editor made on the view (tests read it). Each stand-in owns one and paints through it.
    Message thread only.
*/
class QBPlaceholderPlate
{
public:
    static constexpr int buttonColourIndex = 6;   // the pack's button-background colour

    /** `colourIndex` is the pack colour the view is themed with: a layer 0 to 3, or 6. */
    QBPlaceholderPlate (QBManager* manager, const juce::String& label, int colourIndex = buttonColourIndex);

    /** The plate over `area`, with the pack colour read now. */
    void paint (juce::Graphics& g, juce::Rectangle<int> area) const;

    /** The pack colour the plate is edged in at this moment. */
    juce::Colour getAccentColour() const;

    void record (const juce::String& call)          { calls.add (call); }

    juce::String label;
    juce::StringArray calls;

private:
    QBManager* manager;
    int colourIndex;
};
