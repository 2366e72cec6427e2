#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The program's slider: a `juce::Slider` named after the parameter it edits (the name is also
    its component ID, which the editor's context menu turns into a target name), with the layer
    it belongs to (-1 for none) and a style flag for its look. Message thread only.
*/
class QBSlider : public juce::Slider
{
public:
    QBSlider (juce::String name, int layerIndex, int flag);

    const int layerIndex;
    const int flag;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBSlider)
};
