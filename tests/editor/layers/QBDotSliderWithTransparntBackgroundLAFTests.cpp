/*
 * Renders a slider through its look at both ends and the middle of its range, then checks the
 * painted pixels against positions worked out by hand. The last part calls the dot geometry
 * directly with a thumb position that no slider would give.
 */
#include "editor/framework/WidgetTestSupport.h"

#include "editor/layers/QBDotSliderWithTransparntBackgroundLAF.h"
#include "editor/layers/QBSlider.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

TEST (QBDotSliderWithTransparntBackgroundLAF, OnlyAWhiteDotAboveTheMiddleThatKeepsOffTheEnds)
{
    juce::ScopedJuceInitialiser_GUI juce;
    QBDotSliderWithTransparntBackgroundLAF look;
    QBSlider slider ("", -1, false);
    slider.setRange (0.0, 1.0, 0.001);
    slider.setLookAndFeel (&look);
    slider.setBounds (0, 0, 116, 64);

    // The dot is 7 % of the height wide, its centre 8.28 % of the height above the middle.
    const auto diameter = 64.0f * 0.07f;
    // On a 64 px high slider this gives a dot 4.48 px wide centred at y = 26.70.
    const auto centreY = 32.0f - 64.0f * 0.0828f;

    struct Case
    {
        double value;
        float centreX;
    };

    // The framework's thumb runs from 1 to 115 in a bar; the ends hold the dot 3.5 px inside.
    const Case cases[] { { 0.0, 3.5f }, { 0.5, 58.0f }, { 1.0, 112.5f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        slider.setValue (c.value, juce::dontSendNotification);
        const auto image = snapshot (slider);
        // Two thresholds: any alpha at all catches stray painting, while more than half alpha
        // leaves out the soft rim and measures the body of the dot.
        const auto drawn = boundsOf (image, [] (juce::Colour colour) { return colour.getAlpha() > 0; });
        const auto dot = boundsOf (image, [] (juce::Colour colour) { return colour.getAlpha() > 0x80; });

        EXPECT_NEAR (drawn.toFloat().getCentreX(), c.centreX, 0.6f);
        EXPECT_NEAR (drawn.toFloat().getCentreY(), centreY, 0.6f);
        EXPECT_LE (drawn.getWidth(), (int) diameter + 2) << "nothing but the dot: no track, no text";
        EXPECT_GE (dot.getWidth(), (int) diameter - 1);
        EXPECT_EQ (image.getPixelAt (dot.getCentreX(), dot.getCentreY()), juce::Colours::white);
    }

    // A thumb at -10 is held at 3.5, with the width unchanged.
    const auto rectangle = QBDotSliderWithTransparntBackgroundLAF::getDotBounds (116.0f, 64.0f, -10.0f);
    EXPECT_FLOAT_EQ (rectangle.getCentreX(), 3.5f) << "never past the left end";
    EXPECT_FLOAT_EQ (rectangle.getWidth(), diameter);

    slider.setLookAndFeel (nullptr);
}
} // namespace
