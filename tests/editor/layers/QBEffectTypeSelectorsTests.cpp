// The filter type selector's glide and look, and the reverb credit's layout.

#include "editor/framework/WidgetTestSupport.h"

#include "core/QBProcessor.h"
#include "editor/framework/QBFonts.h"
#include "editor/layers/QBFilterTypeSelector.h"
#include "editor/layers/QBReverbCredit.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

// Two colours match when red, green and blue each differ by at most two steps, which leaves room
// for rounding in a blend; alpha must be equal. The channels widen to int before the subtraction,
// so a negative difference does not wrap.
bool isNear (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
        && std::abs (a.getBlue() - b.getBlue()) <= 2 && a.getAlpha() == b.getAlpha();
}

class EffectTypeSelectorsTest : public ::testing::Test
{
protected:
    EffectTypeSelectorsTest()
    {
        selector.setBounds (0, 0, 300, 36);
    }

    /** Runs the glide's ticks until it stops, counting them. */
    int glide()
    {
        // The limit of 100 ends the loop if the timer never stops. Ticks are called by hand, so
        // the count does not depend on a clock or a message loop.
        int ticks = 0;

        while (selector.isTimerRunning() && ticks < 100)
        {
            selector.timerCallback();
            ++ticks;
        }

        return ticks;
    }

    // Declared first, so JUCE is set up before the processor and the selector are built and shut
    // down after both are gone.
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<QBProcessor> processor = createProcessor();     // holds the shared images
    QBFilterTypeSelector selector;
};

TEST_F (EffectTypeSelectorsTest, TheHighlightGlidesUnderTheChosenTypeInTenTicks)
{
    // The first two places share one truncated width and the last takes the rest: 99 + 99 + 102 =
    // 300.
    EXPECT_EQ (selector.typeButtons[0]->getBounds(), juce::Rectangle<int> (0, 0, 99, 36));
    EXPECT_EQ (selector.typeButtons[1]->getBounds(), juce::Rectangle<int> (99, 0, 99, 36));
    EXPECT_EQ (selector.typeButtons[2]->getBounds(), juce::Rectangle<int> (198, 0, 102, 36));
    EXPECT_EQ (selector.typeButtons[2]->getButtonText(), "HP");

    // No button on: the highlight rests under "LP".
    EXPECT_FLOAT_EQ (selector.highlight.current, 0.0f);

    selector.setFilterType (2);
    EXPECT_TRUE (selector.typeButtons[2]->getToggleState());
    EXPECT_FALSE (selector.typeButtons[0]->getToggleState());
    EXPECT_EQ (selector.getTimerInterval(), QBFilterTypeSelector::tickMilliseconds);

    selector.timerCallback();
    EXPECT_FLOAT_EQ (selector.highlight.current, 19.8f) << "a tenth of the way";
    // The added one is the tick called by hand above; nine more of 19.8 pixels must complete the
    // 198.
    EXPECT_EQ (glide() + 1, 10) << "ten ticks of 10 ms";
    EXPECT_FLOAT_EQ (selector.highlight.current, 198.0f);

    // Inset by 8.45795 % of the height inside the button's place.
    const auto inset = 36.0f * 8.45795f / 100.0f;
    // The inset is about 3.04, so the highlight starts near 201.04 and is about 92.91 wide. Its
    // width comes from the common 99, not from the last button's 102.
    const auto area = selector.getHighlightBounds();
    EXPECT_FLOAT_EQ (area.getX(), 198.0f + inset);
    EXPECT_FLOAT_EQ (area.getWidth(), 99.0f - 2.0f * inset);

    selector.setFilterType (1);
    glide();
    EXPECT_FLOAT_EQ (selector.highlight.current, 99.0f);

    // A new layout puts it in place at once.
    selector.setFilterType (2);
    selector.setBounds (0, 0, 600, 36);
    // At 600 the last place starts at 2 x 199 = 398. No tick is run after the resize, so the
    // layout itself must have set the position.
    EXPECT_FLOAT_EQ (selector.highlight.current, 398.0f);
}

TEST_F (EffectTypeSelectorsTest, TheMastersHighlightIsOpaqueALayersTranslucent)
{
    selector.setFilterType (1);
    glide();
    const auto layerColour = juce::Colour (0xffe0409a);
    // Type 1 starts at x = 99 and its inset ends near 102, so 104 is just inside.
    const juce::Point<int> inHighlight (104, 18);     // left of the text, inside the highlight

    selector.highlightColour = layerColour;
    selector.solidHighlight = false;
    auto picture = snapshot (selector);
    // Red, for example, goes from 37 to 37 + 0.3 x (224 - 37), about 93.
    EXPECT_TRUE (isNear (pixel (picture, inHighlight.x, inHighlight.y), juce::Colour (0xff25252f).interpolatedWith (layerColour, 0.3f)));

    selector.highlightColour = juce::Colours::white;
    selector.solidHighlight = true;
    picture = snapshot (selector);
    EXPECT_EQ (pixel (picture, inHighlight.x, inHighlight.y), juce::Colours::white);
    EXPECT_EQ (pixel (picture, 20, 18), juce::Colour (0xff25252f)) << "the pill around it";
}

TEST_F (EffectTypeSelectorsTest, TheCreditPutsItsTextOverItsPicture)
{
    EXPECT_EQ (QBReverbCredit::getTextArea (200, 100), juce::Rectangle<int> (0, 0, 200, 45));
    EXPECT_EQ (QBReverbCredit::getPictureArea (200, 100), juce::Rectangle<float> (0.0f, 45.0f, 64.0f, 55.0f));
    EXPECT_FLOAT_EQ (QBReverbCredit::getTextFont (100).getHeight(), QBFonts::getScaledHeight (18.0f));

    QBReverbCredit credit;
    // Both start true, so a false must come from the call.
    bool self = true, children = true;
    credit.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

} // namespace
