#pragma once

#include "editor/framework/QBDrawableButton.h"
#include "editor/library/QBFilterBox.h"

/**
    One genre pill of the filter box: the genre's name on a rounded bar in its palette colour,
    and a close button at the right end. The pill itself takes no clicks; its close button does.
    Message thread only.
*/
class QBFilterBox::TagComponent : public juce::Component
{
public:
    TagComponent (juce::uint8 genre, juce::uint8 paletteIndex);
    ~TagComponent() override;

    /** The genre's name: empty for a value that names no genre. */
    juce::String getText() const;
    juce::Colour getColour() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::uint8 genre;
    const juce::uint8 paletteIndex;
    QBDrawableButton closeButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TagComponent)
};
