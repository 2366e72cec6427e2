#pragma once

#include "editor/framework/QBTextButton.h"

/**
    A flat toggle of the modulation page: a plain fill that changes colour when on, thin lines
    along its top and left edges (always, or only while on or pressed) and its text fitted into
    the whole button. Owners set the fills, the text colours and the text; it takes the text
    button's settings of the same names. Message thread only.
*/
class QBOutlineButton : public QBTextButton
{
public:
    QBOutlineButton();
    ~QBOutlineButton() override;

    /** The edge lines only while the button is on or held down. */
    bool outlineOnlyWhenOn = false;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /** The text shown now: the alternative text while on (when it has one), else the button text. */
    juce::String getShownText() const;

    /** The text's colour now. */
    juce::Colour getShownTextColour (bool down) const;

    static constexpr juce::uint32 lineColour = 0xff1c1c23;
    static constexpr juce::uint32 disabledTextColour = 0xff434153;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBOutlineButton)
};
