#pragma once

#include "editor/framework/QBButton.h"

/**
    The editor's text button: the shared body style with a text, an optional icon pair, an
    optional hover highlight and toggle bar. Sizes are percentages of the button's height unless
    a member says width. The icons are not owned (panels take them from the shared image set).
    Message thread only.
*/
class QBTextButton : public juce::TextButton,
                     public QBButton
{
public:
    explicit QBTextButton (juce::Colour backgroundColour = juce::Colours::transparentBlack);
    ~QBTextButton() override;

    float textHeightPercent = 37.0f;
    juce::String toggledText;                   // shown instead of the text while toggled, when set
    juce::Colour textColour { QBUI::themeTextColour };
    juce::Colour textOnColour { juce::Colours::white };     // toggled or pressed
    juce::Colour textDisabledColour { QBUI::themeDisabledTextColour };
    int textJustification = juce::Justification::centred;
    float textXOffsetPercent = 0.0f;            // % of the width
    float textYOffsetPercent = 0.0f;

    const juce::Drawable* imageOn = nullptr;    // toggled or pressed
    const juce::Drawable* imageOff = nullptr;
    bool showImage = false;
    float imageInsetPercent = 32.3f;
    bool hoverHighlight = false;
    float imageXPercent = 12.8f;                // % of the width
    float imageYOffsetPercent = 0.0f;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /** Where the text is drawn, and the square the icon is drawn into. */
    juce::Rectangle<int> getTextArea() const;
    juce::Rectangle<float> getImageArea() const;

    /** The font of the text at the button's current height. */
    juce::Font getTextFont() const;

private:
    void paintHoverHighlight (juce::Graphics& g) const;
    void paintToggleBar (juce::Graphics& g) const;
    void paintImage (juce::Graphics& g, bool pressed) const;
    void paintText (juce::Graphics& g, bool pressed) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBTextButton)
};
