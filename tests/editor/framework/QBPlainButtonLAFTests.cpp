/*
 * Draws one text button through QBPlainButtonLAF and reads pixels back from snapshots, first at
 * rest, then held, then toggled on, to see which colour of each pair is in use.
 */
#include "WidgetTestSupport.h"

#include "editor/framework/QBFonts.h"
#include "editor/framework/QBPlainButtonLAF.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

TEST (QBPlainButtonLAF, BodyAndTextTakeTheirOnColoursWhileToggledOrHeld)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    QBPlainButtonLAF lookAndFeel;
    lookAndFeel.backgroundOnColour = juce::Colours::blue;
    lookAndFeel.backgroundOffColour = juce::Colours::red;
    lookAndFeel.textOnColour = juce::Colours::white;
    lookAndFeel.textOffColour = juce::Colours::yellow;
    lookAndFeel.fontHeightPercent = 60;

    Page page (lookAndFeel);
    juce::TextButton button ("OK");
    page.show (button, { 0, 0, 120, 50 });

    // The button is 50 high and the percentage is 60, so a font of 30 is expected; the 0 passed as
    // height has no say in it.
    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, 0).getHeight(), QBFonts::getSemiBoldFont (30.0f, 0.1f).getHeight())
        << "the font follows the button's own height";

    auto image = snapshot (button);
    // The corner radius is 5 % of 50, or 2.5, so (4, 4) lies inside the body and well away from
    // the centred text.
    EXPECT_EQ (pixel (image, 4, 4), juce::Colours::red);
    EXPECT_GT (countColour (image, image.getBounds(), juce::Colours::yellow), 0);
    EXPECT_EQ (countColour (image, image.getBounds(), juce::Colours::white), 0);

    press (button, leftButton);
    image = snapshot (button);
    EXPECT_EQ (pixel (image, 4, 4), juce::Colours::blue);
    EXPECT_GT (countColour (image, image.getBounds(), juce::Colours::white), 0);
    EXPECT_EQ (countColour (image, image.getBounds(), juce::Colours::yellow), 0);

    release (button, leftButton);
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (pixel (snapshot (button), 4, 4), juce::Colours::blue);

    // The corners are 5 % of the height: the very corner stays clear.
    EXPECT_TRUE (pixel (snapshot (button), 0, 0).getAlpha() < 255);
}
} // namespace
