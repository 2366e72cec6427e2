/*
 * Paints a line of text above a picture, with both placed purely from the component's size.
 * textBand() supplies the height on which the text area, the picture area and the font all depend,
 * so changing its share moves them together. The helpers are static and keep no state, so a layout
 * can be worked out for any size.
 */
#include "editor/layers/QBReverbCredit.h"

#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBInfoPanel.h"
#include "editor/framework/QBUIConstants.h"

namespace
{
    constexpr float textBandPercent = 45.0f;       // of the height: the text's band at the top
    constexpr float fontPercent = 40.0f;           // of the text's band
    constexpr float textKerning = 0.1f;
    constexpr float pictureCutPercent = 68.0f;     // of the width, kept clear right of the picture
    constexpr int maximumLines = 2;

    // A height of 100 gives a band of 45, a font height of 18 and 55 left for the picture.
    float textBand (int height)     { return juce::jmin ((float) height, (float) height * textBandPercent / 100.0f); }
}

const juce::String QBReverbCredit::pictureName { "info_zynaptiq_logo_gray" };

QBReverbCredit::QBReverbCredit()
{
    setInterceptsMouseClicks (false, false);
}

juce::Rectangle<int> QBReverbCredit::getTextArea (int width, int height)
{
    return { 0, 0, width, juce::roundToInt (textBand (height)) };
}

juce::Rectangle<float> QBReverbCredit::getPictureArea (int width, int height)
{
    const auto band = textBand (height);
    // The picture gets the left 32 % of the width: 64 of 200.
    return { 0.0f, band, (float) width - (float) width * pictureCutPercent / 100.0f, (float) height - band };
}

juce::Font QBReverbCredit::getTextFont (int height)
{
    return QBFonts::getSemiBoldFont (textBand (height) * fontPercent / 100.0f, textKerning);
}

void QBReverbCredit::paint (juce::Graphics& g)
{
    const auto width = getWidth(), height = getHeight();

    g.setColour (QBUI::themeTextColour);
    g.setFont (getTextFont (height));
    // A minimum scale of 1.0 forbids squeezing the letters sideways to make the line fit.
    g.drawFittedText (QBInfoPanel::reverbCreditText, getTextArea (width, height),
                      juce::Justification::centredLeft, maximumLines, 1.0f);

    // If the image set has no such picture, the text stands alone.
    if (const auto* picture = QBImages::getDrawable (pictureName))
        picture->drawWithin (g, getPictureArea (width, height), juce::RectanglePlacement::centred, 1.0f);
}
