/*
 * Checks how a look-and-feel turns a slider position into the bar of a pitch or modulation wheel,
 * first as plain numbers and then as pixels. The first test asks for the bar's range directly. The
 * second attaches two looks to real sliders, sets values and reads back snapshots, so a bar with
 * the right numbers still fails if it is painted in the wrong place.
 */
#include "../framework/WidgetTestSupport.h"

#include "editor/sounds/QBMidiWheelLAF.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

const juce::Colour trackColour { 0xff3050a0 };

// The expected numbers are fractions of the height of 51. The pitch bar reaches 7 % (3.57) past
// both ends, the modulation bar 8 % (4.08). A pitch position above the centre is first moved down
// by 3 %, 1 + 1.53 = 2.53, and a modulation position by 4 %, 1 + 2.04 = 3.04.
TEST (QBMidiWheelLAFTests, TheValueBarGrowsFromTheCentreOrTheBottomAndReachesPastItsEnds)
{
    QBMidiWheelLAF pitch, modulation;
    pitch.bipolar = true;

    struct Case
    {
        const QBMidiWheelLAF& look;
        float position;
        double value;
        float start, length;
    };

    // A wheel 51 high: the framework's positions run from 1 (top) to 50.
    const Case cases[] {
        { pitch, 25.5f, 8192.0, 25.5f - 3.57f, 7.14f },                     // centre: a short bar around it
        { pitch, 1.0f, 16383.0, 2.53f - 3.57f, 7.14f + 25.5f - 2.53f },     // full up: from 3 % below the top to the centre
        { pitch, 50.0f, 0.0, 25.5f - 3.57f, 7.14f + 24.5f },                // full down: from the centre to the position
        { pitch, 10.0f, 13000.0, 11.53f - 3.57f, 7.14f + 25.5f - 11.53f },
        { modulation, 50.0f, 0.0, 47.94f - 4.08f, 8.16f + 51.0f - 47.94f }, // the top is held at 94 % of the height
        { modulation, 1.0f, 127.0, 3.04f - 4.08f, 8.16f + 51.0f - 3.04f },
    };

    for (const auto& c : cases)
    {
        const auto bar = c.look.getValueBar (51.0f, c.position, c.value);
        EXPECT_NEAR (bar.getStart(), c.start, 0.001f) << c.value;
        EXPECT_NEAR (bar.getLength(), c.length, 0.001f) << c.value;
    }
}

TEST (QBMidiWheelLAFTests, AThinTrackInItsColourCarriesTheWhiteBar)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    QBMidiWheelLAF pitchLook, modulationLook;
    pitchLook.bipolar = true;
    pitchLook.trackXPercent = 58.3f;
    pitchLook.trackColour = modulationLook.trackColour = trackColour;

    juce::Slider pitch (juce::Slider::LinearBarVertical, juce::Slider::NoTextBox), modulation (juce::Slider::LinearBarVertical, juce::Slider::NoTextBox);
    pitch.setLookAndFeel (&pitchLook);
    modulation.setLookAndFeel (&modulationLook);
    // JUCE frames a bar slider without a text box in this colour, so it is made transparent to
    // keep the frame out of the picture.
    pitch.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    modulation.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    pitch.setRange (0.0, 16383.0, 1.0);
    modulation.setRange (0.0, 127.0, 1.0);
    pitch.setBounds (0, 0, 100, 200);
    modulation.setBounds (0, 0, 100, 200);

    // The tracks: 6 pixels wide from x 58.3 (pitch) and x 25 (modulation), the whole height.
    pitch.setValue (8192.0);
    auto image = snapshot (pitch);
    EXPECT_EQ (pixel (image, 61, 10), trackColour);
    EXPECT_EQ (pixel (image, 61, 100), juce::Colours::white) << "the centred bar";
    EXPECT_TRUE (pixel (image, 56, 100).isTransparent());
    EXPECT_TRUE (pixel (image, 66, 100).isTransparent());

    pitch.setValue (16383.0);
    image = snapshot (pitch);
    EXPECT_EQ (pixel (image, 61, 10), juce::Colours::white);
    EXPECT_EQ (pixel (image, 61, 150), trackColour);

    modulation.setValue (0.0);
    image = snapshot (modulation);
    EXPECT_EQ (pixel (image, 27, 100), trackColour);
    // At a height of 200 the bar's top is held at 188 and reaches 16 further up, so the stub
    // starts near 172.
    EXPECT_EQ (pixel (image, 27, 195), juce::Colours::white) << "a stub at the bottom";

    modulation.setValue (127.0);
    image = snapshot (modulation);
    EXPECT_EQ (pixel (image, 27, 100), juce::Colours::white);

    // The sliders do not own their looks, so they let go of them before the looks are destroyed.
    pitch.setLookAndFeel (nullptr);
    modulation.setLookAndFeel (nullptr);
}
} // namespace
