#pragma once

#include "editor/framework/QBUIConstants.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A small look-and-feel for flat buttons: a rounded body in one of two colours and a fitted
    semi-bold text in one of two colours, "on" while the button is toggled or held down. Its
    users (the popup controller, colour pickers) own it and set its members after construction;
    a button using it must not outlive it. Message thread only.
*/
class QBPlainButtonLAF : public juce::LookAndFeel_V4
{
public:
    QBPlainButtonLAF();
    ~QBPlainButtonLAF() override;

    juce::Colour backgroundOnColour;                        // toggled or held down
    juce::Colour backgroundOffColour;
    juce::Colour textOnColour { juce::Colours::white };     // toggled or held down
    juce::Colour textOffColour { QBUI::themeQuietTextColour };
    int fontHeightPercent = 36;                             // % of the button's height
    int cornerSizePercent = 5;                              // % of the button's height

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
    void drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool highlighted, bool down) override;

private:
    void fillBody (juce::Graphics& g, const juce::Button& button, bool down) const;

    JUCE_DECLARE_NON_COPYABLE (QBPlainButtonLAF)
};
