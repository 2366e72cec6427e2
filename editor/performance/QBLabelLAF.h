#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The look of the XY pad page's captions: white semi-bold text at a share of the label's
    height, with no outline. The labels must be detached or gone before it goes. Message thread
    only.
*/
class QBLabelLAF : public juce::LookAndFeel_V4
{
public:
    QBLabelLAF();

    float textHeightPercent = 40.0f;            // of the label's height
    juce::Colour textColour { 0xffffffff };

    juce::Font getLabelFont (juce::Label& label) override;

private:
    JUCE_DECLARE_NON_COPYABLE (QBLabelLAF)
};
