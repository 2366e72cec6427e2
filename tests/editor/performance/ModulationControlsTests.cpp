// The modulation page's small widgets: the outline button, the engine tab, the shape and motion
// selectors, the infinity control and the value box with arrows.

#include "ModulationPageTestSupport.h"

#include "editor/framework/QBFonts.h"
#include "editor/performance/QBBoxSliderWithArrows.h"
#include "editor/performance/QBInfinityComponent.h"
#include "editor/performance/QBModulationMotionSelector.h"
#include "editor/performance/QBModulationPanel.h"
#include "editor/performance/QBModulationShapeSelector.h"
#include "editor/performance/QBOutlineButton.h"

namespace
{
using WidgetTest::pixel;

// The widgets are built on their own, away from the page: a test gives one a size and a state,
// then reads back its properties or the pixels of a snapshot. The base fixture has already started
// JUCE and created a plug-in instance, whose manager the shape selector needs. The arrow test also
// sends real clicks and runs the message loop before it reads the results. Expected bounds are
// whole pixels worked out from the size set in the same test, so the two must change together.
class ModulationControlsTest : public ModulationPageTest {};

/** Whether any pixel of `area` has exactly this colour. */
bool shows (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    // Antialiased edges blend with the background and do not match, so a thin glyph counts once at
    // least one of its pixels is fully covered.
    return WidgetTest::countColour (image, area, colour) > 0;
}
} // namespace

TEST_F (ModulationControlsTest, OutlineButtonsFillWhenOnAndDimWhenDisabled)
{
    QBOutlineButton button;
    button.setButtonText ("RETRIGGER");
    button.fillColour = juce::Colours::transparentBlack;
    button.fillOnColour = juce::Colour (0xff195549);
    button.textOnColour = juce::Colour (0xff4df69b);
    button.setSize (113, 32);

    // `lines` says whether the outline is drawn. The second row differs from the first in
    // outlineOnlyWhenOn alone, which takes the outline away from a button that is off.
    struct Case { bool on, enabled, outlineOnlyWhenOn; juce::Colour fill; bool lines; juce::Colour text; };
    const Case cases[] {
        { false, true, false, juce::Colours::transparentBlack, true, juce::Colour (0xff9395aa) },
        { false, true, true, juce::Colours::transparentBlack, false, juce::Colour (0xff9395aa) },
        { true, true, true, juce::Colour (0xff195549), true, juce::Colour (0xff4df69b) },
        { true, false, false, juce::Colour (0xff195549).withAlpha (0.8f), true, juce::Colour (0xff434153) },
    };

    for (const auto& c : cases)
    {
        // One button serves all the rows, so every row sets all three properties and inherits
        // nothing from the row before.
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setEnabled (c.enabled);
        button.outlineOnlyWhenOn = c.outlineOnlyWhenOn;
        const auto image = WidgetTest::snapshot (button);

        // The point (100, 28) lies in the lower right of the 113 x 32 button, clear of the outline
        // and the centred text. The tolerance of 1 absorbs rounding of the translucent fill, whose
        // alpha is 0.8 x 255 = 204.
        EXPECT_NEAR (pixel (image, 100, 28).getAlpha(), c.fill.getAlpha(), 1) << c.on << c.enabled;
        EXPECT_NEAR (pixel (image, 100, 28).getGreen(), c.fill.getGreen(), 1) << c.on << c.enabled;
        // The top row of pixels is where the outline runs. With a transparent fill its alpha stays
        // 0 unless a line is drawn, which is what separates the first two rows.
        EXPECT_EQ (pixel (image, 60, 0).getAlpha() > 0, c.lines) << c.on << c.enabled;
        EXPECT_EQ (button.getShownTextColour (false), c.text) << c.on << c.enabled;
    }

    // The last case left the button on, so toggledText replaces "RETRIGGER".
    button.toggledText = "SYNC ON";
    EXPECT_EQ (button.getShownText(), "SYNC ON");
}

TEST_F (ModulationControlsTest, EngineTabsAreLightWhileShown)
{
    QBModulationPanel::QBLFOEngineSelectorButton tab;
    tab.setButtonText ("2");
    tab.setSize (166, 119);

    for (bool on : { true, false })
    {
        tab.setToggleState (on, juce::dontSendNotification);
        const auto image = WidgetTest::snapshot (tab);
        const auto fill = juce::Colour (on ? QBModulationPanel::QBLFOEngineSelectorButton::onColour
                                           : QBModulationPanel::QBLFOEngineSelectorButton::offColour);
        // Near the bottom right corner, far from the number, so the pixel is pure fill.
        EXPECT_EQ (pixel (image, 150, 110), fill);
        // The number at the top left, white when shown.
        EXPECT_EQ (shows (image, { 16, 11, 20, 20 }, juce::Colours::white), on);
    }
}

TEST_F (ModulationControlsTest, SelectorsLayTheirButtonsOutInThirds)
{
    QBModulationShapeSelector shapes (manager());
    shapes.setSize (341, 119);
    // A third of 341 is 113.67: the first two columns are cut to 113 and the last takes the rest,
    // 341 - 226 = 115.
    const int shapeWidths[] { 113, 113, 115 };

    for (int k = 0; k < 6; ++k)
    {
        const auto& button = *shapes.buttons[(size_t) k];
        EXPECT_EQ (button.getWidth(), shapeWidths[k % 3]) << k;
        // The second row starts at half of 119, cut from 59.5 to 59.
        EXPECT_EQ (button.getY(), k < 3 ? 0 : 59) << k;
        // Buttons of one parent that share a group id switch each other off.
        EXPECT_EQ (button.getRadioGroupId(), 18);
        EXPECT_TRUE (button.getTriggeredOnMouseDown());
    }

    QBModulationMotionSelector motions;
    motions.setSize (341, 34);
    const juce::StringArray texts { "LOOP", "PING-PONG", "REVERSE" };

    for (int k = 0; k < 3; ++k)
    {
        // The motion selector has the same width of 341, so its single row splits like the shape
        // columns.
        EXPECT_EQ (motions.buttons[(size_t) k]->getWidth(), shapeWidths[k]);
        EXPECT_EQ (motions.buttons[(size_t) k]->getButtonText(), texts[k]);
        EXPECT_EQ (motions.buttons[(size_t) k]->getRadioGroupId(), 23);
    }
}

TEST_F (ModulationControlsTest, TheInfinityControlSplitsAtFortyThreePercent)
{
    QBInfinityComponent control;
    control.setSize (115, 32);
    // 43 % of 115 is 49.45, cut to 49; the counter gets the remaining 66.
    EXPECT_EQ (control.button.getBounds(), juce::Rectangle<int> (0, 0, 49, 32));
    EXPECT_EQ (control.counter.getBounds(), juce::Rectangle<int> (49, 0, 66, 32));
    EXPECT_DOUBLE_EQ (control.counter.slider.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (control.counter.slider.getMaximum(), 64.0);
    EXPECT_TRUE (control.button.getClickingTogglesState());
}

TEST_F (ModulationControlsTest, NoteNameBoxesReadAndTakeNotes)
{
    struct Case { double value; const char* text; };
    // The octave is the note divided by 12, less 2: 60 gives 5 - 2 = 3, and 127 = 10 x 12 + 7
    // gives G8. Values outside 0 to 127 give an empty text.
    for (const auto& c : { Case { 60, "C3" }, Case { 0, "C-2" }, Case { 127, "G8" }, Case { 128, "" }, Case { -1, "" }, Case { 61, "C#3" } })
        EXPECT_EQ (QBBoxSliderWithArrows::getNoteName (c.value), c.text) << c.value;

    // Built with true, the box's slider converts between numbers and note names in both
    // directions.
    QBBoxSliderWithArrows box (true);
    box.slider.setRange (0, 127, 1);
    EXPECT_DOUBLE_EQ (box.slider.getValueFromText ("C3"), 60.0);
    EXPECT_EQ (box.slider.getTextFromValue (0), "C-2");

    // The value label is 27 % of the box's height.
    juce::Label label;
    label.setSize (100, 40);
    // The height comes from the label passed in: 40 x 0.27 = 10.8.
    EXPECT_NEAR (box.sliderLAF.getLabelFont (label).getHeight(), QBFonts::getSemiBoldFont (40.0f * 0.27f, 0.1f).getHeight(), 0.01);
}

TEST_F (ModulationControlsTest, ArrowsStepByExactlyOneWithinTheRange)
{
    QBBoxSliderWithArrows box (false);
    // The interval of 0.5 differs from the arrows' step, so a step taken from the interval would
    // show up as 0.5 instead of 1.
    box.slider.setRange (0.0, 10.0, 0.5);
    box.slider.setValue (9.5, juce::dontSendNotification);
    int changes = 0;
    box.slider.onValueChange = [&changes] { ++changes; };

    clickButton (box.rightArrow);
    dispatchMessages();
    // 9.5 + 1 would be 10.5, so the value stops at the maximum.
    EXPECT_DOUBLE_EQ (box.slider.getValue(), 10.0);
    EXPECT_EQ (changes, 1);

    clickButton (box.rightArrow);
    dispatchMessages();
    EXPECT_DOUBLE_EQ (box.slider.getValue(), 10.0);
    // At the maximum the click leaves the value as it was, and no second change is reported.
    EXPECT_EQ (changes, 1);

    box.slider.setValue (0.5, juce::dontSendNotification);
    // The first click would reach -0.5 and stops at 0; the second has nowhere left to go.
    clickButton (box.leftArrow);
    clickButton (box.leftArrow);
    dispatchMessages();
    EXPECT_DOUBLE_EQ (box.slider.getValue(), 0.0);
}

TEST_F (ModulationControlsTest, ATitledBoxPaintsItsTitleAndNumberDimmedWhenDisabled)
{
    QBBoxSliderWithArrows box (false);
    box.title = "STEPS";
    box.titleXPercent = 27.57f;
    box.leftArrowOffsetPercent = -3.1776f;
    box.rightArrowOffsetPercent = 104.206f;
    // The slider's own text is made invisible, so the brightness measured below comes from what
    // the box itself paints.
    box.slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::transparentBlack);
    box.setSize (113, 32);
    box.slider.setValue (16, juce::dontSendNotification);

    // Enabled, the title (0xff9395aa) and the number (white) are brighter than disabled (0xff434153).
    float title[2], number[2];

    for (bool enabled : { true, false })
    {
        box.setEnabled (enabled);
        const auto image = WidgetTest::snapshot (box);
        // 27.57 % of 113 is about 31, where the title's patch starts. It ends before x 59 and the
        // number's starts at 60, so neither measures the other.
        title[enabled ? 0 : 1] = WidgetTest::brightestIn (image, { 31, 0, 28, 32 });
        number[enabled ? 0 : 1] = WidgetTest::brightestIn (image, { 60, 0, 24, 32 });
    }

    EXPECT_GT (title[0], title[1] * 1.5f);
    EXPECT_GT (number[0], number[1] * 1.5f);
    // The ratios alone could hold between two very dark values, so the enabled number must also be
    // bright in itself.
    EXPECT_GT (number[0], 2.5f);

    // Without a title only the slider shows the value.
    box.title = {};
    box.setEnabled (true);
    // The box is enabled again first, so dimming cannot explain the dark patch: the box has
    // stopped painting the number and the slider's text is transparent.
    EXPECT_LT (WidgetTest::brightestIn (WidgetTest::snapshot (box), { 60, 0, 24, 32 }), 0.5f);
}
