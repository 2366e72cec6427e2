#pragma once

#include "editor/framework/QBButton.h"

/**
    The editor's picture button: the framework's drawable button (fitted image style) on the
    shared body style, or on the "squareCircle" picture, with an optional caption. The image is
    placed by getImageBounds as a square inset by a percentage of the height. Message thread only.
*/
class QBDrawableButton : public juce::DrawableButton,
                         public QBButton
{
public:
    explicit QBDrawableButton (juce::Colour backgroundColour = juce::Colours::transparentBlack);
    ~QBDrawableButton() override;

    int imageInsetPercent = 36;
    int imageXOffsetPercent = 0;        // % of the width
    int imageYOffsetPercent = 0;

    float textHeightPercent = 35.0f;
    int textYOffsetPercent = 0;
    int textXOffsetPercent = 0;         // % of the width
    juce::Colour textColour { QBUI::themeTextColour };
    juce::Colour textOnColour { juce::Colours::white };     // toggled or pressed

    bool hoverHighlight = false;
    bool drawSquareCircle = false;      // the "squareCircle" picture instead of the body
    juce::String text;                  // a caption drawn over the button

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    juce::Rectangle<float> getImageBounds() const override;

private:
    void paintSquareCircle (juce::Graphics& g) const;
    void paintCaption (juce::Graphics& g, bool pressed) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBDrawableButton)
};
