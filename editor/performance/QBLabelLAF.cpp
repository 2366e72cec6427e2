/*
 * Sets the caption colours once and derives the font from each label's height: 50 pixels at 40 %
 * give 20.
 */
#include "editor/performance/QBLabelLAF.h"

#include "editor/framework/QBFonts.h"

QBLabelLAF::QBLabelLAF()
{
    // Read only here; changing `textColour` later has no effect.
    setColour (juce::Label::textColourId, textColour);
    setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
}

juce::Font QBLabelLAF::getLabelFont (juce::Label& label)
{
    return QBFonts::getSemiBoldFont ((float) label.getHeight() * textHeightPercent / 100.0f, 0.1f);
}
