#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The reverb's credit under the REVERB controls: the line the info panel shows about the reverb
    engine, and its picture below. It only paints and takes no clicks. Message thread only.
*/
class QBReverbCredit : public juce::Component
{
public:
    QBReverbCredit();

    /** The name of the picture in the image set. */
    static const juce::String pictureName;

    /** Where the text and the picture go in a credit of this size. */
    static juce::Rectangle<int> getTextArea (int width, int height);
    static juce::Rectangle<float> getPictureArea (int width, int height);

    /** The font the text is asked for in a credit this high. */
    static juce::Font getTextFont (int height);

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBReverbCredit)
};
