/*
 * Checks the top bar of the main panel: its overlay buttons, master volume, undo and redo, the
 * tempo slider and the layout. Each control is driven as a user would drive it, and the result is
 * read from the manager, its master, its history or its playhead; some tests then go the other way
 * and change the model to see the control follow. Whether the program counts as standalone is read
 * while a panel is built, so an override must be in place before makePanel is called.
 */
#include "WidgetTestSupport.h"

#include "core/QBPlayhead.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "editor/framework/QBMainPanel.h"
#include "support/HeadlessWindow.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

class QBMainPanelTest : public ::testing::Test
{
protected:
    QBManager& manager()    { return processor->getManager(); }

    // The caller owns the panel, while the window is just its parent; JUCE takes a component out
    // of its parent when it is destroyed.
    std::unique_ptr<QBMainPanel> makePanel()
    {
        auto panel = std::make_unique<QBMainPanel> (manager());
        window.addAndMakeVisible (*panel);
        panel->setBounds (0, 0, 1014, 482);
        return panel;
    }

    // Finds a host parameter by its name, cut at 100 characters, and returns null if none matches,
    // so callers assert before using it.
    juce::AudioProcessorParameter* hostParameter (const juce::String& name)
    {
        for (auto* parameter : processor->getParameters())
            if (parameter->getName (100) == name)
                return parameter;

        return nullptr;
    }

    /** A drag of the slider by the mouse, from its left quarter to its middle. */
    static void drag (juce::Slider& slider)
    {
        const juce::Point<float> from ((float) slider.getWidth() * 0.25f, (float) slider.getHeight() / 2.0f);
        const auto to = slider.getLocalBounds().getCentre().toFloat();
        // All three events carry the same start point, and the last two are marked as moved, so
        // the slider sees one continuous drag rather than a click.
        slider.mouseDown (mouseEvent (slider, from, leftButton, from));
        slider.mouseDrag (mouseEvent (slider, to, leftButton, from, true));
        slider.mouseUp (mouseEvent (slider, to, leftButton, from, true));
    }

    // Comes before the processor, so that is created as a plug-in too. A test that needs the
    // standalone program puts a second override on top for its own scope.
    const QBProgramKind::ScopedOverride plugIn { false };
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    HeadlessWindow window { 1014, 482 };
};

TEST_F (QBMainPanelTest, TheIconAndTheSettingsButtonOpenAndCloseTheirOverlays)
{
    const auto panel = makePanel();
    auto& icon = *panel->productIcon;
    auto& settings = *panel->settingsButton;
    // The opacity tells the state of the button: 0.3 while its overlay is closed, 1.0 while it is
    // open.
    EXPECT_NEAR (settings.getAlpha(), 0.3f, 0.01f);

    click (icon, leftButton);
    EXPECT_EQ (manager().getCurrentExtraPanel(), QBExtraPanel::info);

    click (settings, leftButton);
    EXPECT_EQ (manager().getCurrentExtraPanel(), QBExtraPanel::settings) << "settings replaces an open info overlay";
    // The manager holds a single current overlay, so opening one closes the other and the button
    // of the closed one must drop its toggle state by itself.
    EXPECT_FALSE (icon.getToggleState());
    EXPECT_NEAR (settings.getAlpha(), 1.0f, 0.01f);

    click (icon, leftButton);
    EXPECT_EQ (manager().getCurrentExtraPanel(), QBExtraPanel::info);
    EXPECT_FALSE (settings.getToggleState());
    EXPECT_NEAR (settings.getAlpha(), 0.3f, 0.01f);

    click (icon, leftButton);
    EXPECT_EQ (manager().getCurrentExtraPanel(), QBExtraPanel::none) << "the icon closes its own overlay";

    // Set on the manager with no click, so the second panel can learn of it only from the manager
    // when it is built.
    manager().setCurrentExtraPanel (QBExtraPanel::settings);
    const auto another = makePanel();
    EXPECT_TRUE (another->settingsButton->getToggleState()) << "a new panel starts from the manager's overlay";
    EXPECT_FALSE (another->productIcon->getToggleState());
}

TEST_F (QBMainPanelTest, TheVolumeSliderDrivesTheMasterAndTheHostParameter)
{
    const auto panel = makePanel();
    auto& slider = *panel->masterVolumeSlider;
    auto& master = manager().getMaster();

    EXPECT_EQ (slider.getRange(), juce::Range<double> (0.0, 1.0));
    EXPECT_DOUBLE_EQ (slider.getInterval(), 0.001);
    EXPECT_NEAR (slider.getValue(), master.getVolume(), 1e-6);
    EXPECT_EQ (slider.getComponentID(), "VOLUME MASTER");
    EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ (slider.getDoubleClickReturnValue(), 0.75);

    // The synchronous notification runs the listeners before setValue returns, so the master can
    // be read on the next line.
    slider.setValue (0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (master.getVolume(), 0.5f);

    // The host parameter goes by the same text as the slider's component ID.
    auto* parameter = hostParameter ("VOLUME MASTER");
    ASSERT_NE (parameter, nullptr);
    EXPECT_FLOAT_EQ (parameter->getValue(), 0.5f) << "the host hears of it";

    slider.mouseDoubleClick (mouseEvent (slider, leftButton));
    EXPECT_FLOAT_EQ (master.getVolume(), 0.75f);

    // The other direction: the master is changed without the slider, which must then show the new
    // value.
    master.setVolume (0.25f, false);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.25) << "the slider follows the master";
}

TEST_F (QBMainPanelTest, ADragIsOneUndoStepAndTheShortcutsUndoAndRedo)
{
    const auto panel = makePanel();
    auto& history = manager().getActionManager();
    auto& master = manager().getMaster();
    const auto before = master.getVolume();
    // Noted before the drag, so the test can see that press, move and release together add exactly
    // one step.
    const auto writeIndex = history.getWriteIndex();

    drag (*panel->masterVolumeSlider);
    EXPECT_NE (master.getVolume(), before);
    EXPECT_EQ (history.getWriteIndex(), writeIndex + 1);
    EXPECT_FALSE (history.isActionPending());

    // JUCE compares letter keys without regard to case, so the shift modifier, not the capital Z,
    // keeps undo and redo apart.
    EXPECT_TRUE (panel->undoButton->isRegisteredForShortcut (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE (panel->redoButton->isRegisteredForShortcut (
        juce::KeyPress ('Z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (panel->undoButton->isRegisteredForShortcut (
        juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0)));

    // Kept before the undo puts the old volume back, as redo must return to this value.
    const auto dragged = master.getVolume();
    click (*panel->undoButton, leftButton);
    EXPECT_FLOAT_EQ (master.getVolume(), before);
    EXPECT_NEAR (panel->masterVolumeSlider->getValue(), before, 1e-6);

    click (*panel->redoButton, leftButton);
    EXPECT_FLOAT_EQ (master.getVolume(), dragged);
}

TEST_F (QBMainPanelTest, OnlyTheStandaloneProgramHasATempoSlider)
{
    // Built while the fixture's plug-in override is in force, so the pointer stays null; the panel
    // made after the next override has the slider.
    EXPECT_EQ (makePanel()->tempoSlider, nullptr);

    const QBProgramKind::ScopedOverride standalone { true };
    const auto panel = makePanel();
    ASSERT_NE (panel->tempoSlider, nullptr);
    auto& slider = *panel->tempoSlider;

    EXPECT_EQ (slider.getRange(), juce::Range<double> (60.0, 240.0));
    EXPECT_DOUBLE_EQ (slider.getInterval(), 1.0);
    EXPECT_DOUBLE_EQ (slider.getValue(), 120.0);
    EXPECT_FLOAT_EQ (panel->stepperLAF.labelFontHeightPercent, 65.0f);

    slider.setValue (98.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (manager().getPlayhead().tempo, 98.0);
    // Beyond the range of 60 to 240, so the slider holds the value at 240 and that is what reaches
    // the playhead.
    slider.setValue (300.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (manager().getPlayhead().tempo, 240.0);
}

TEST_F (QBMainPanelTest, TheTopBarIsLaidOutInProportionToThePage)
{
    // Needed before makePanel, because the tempo slider is dereferenced below and a plug-in's
    // panel has none.
    const QBProgramKind::ScopedOverride standalone { true };
    const auto panel = makePanel();
    // A round size makes the shares easy to follow: 18.938 % of 1000 is 189.38, cut to 189, and
    // (1000 - 189) / 2 is 405 in whole numbers.
    panel->setBounds (0, 0, 1000, 500);

    // The icon in whole pixels: width trunc (18.938 %), centred by integer division.
    EXPECT_EQ (panel->productIcon->getBounds(), juce::Rectangle<int> (405, 9, 189, 55));

    // Allows one pixel of difference in position and size, since fractions such as 11.5 may be
    // rounded either way.
    const auto near = [] (juce::Rectangle<int> actual, juce::Rectangle<float> expected)
    {
        const auto rounded = expected.toNearestInt();
        return std::abs (actual.getX() - rounded.getX()) <= 1 && std::abs (actual.getY() - rounded.getY()) <= 1
            && std::abs (actual.getWidth() - rounded.getWidth()) <= 1 && std::abs (actual.getHeight() - rounded.getHeight()) <= 1;
    };

    EXPECT_TRUE (near (panel->settingsButton->getBounds(), { 18.0f, 11.5f, 37.0f, 49.5f }));
    EXPECT_TRUE (near (panel->undoButton->getBounds(), { 53.9f, 11.5f, 37.0f, 49.5f }));
    EXPECT_TRUE (near (panel->redoButton->getBounds(), { 87.6f, 11.5f, 37.0f, 49.5f }));
    EXPECT_TRUE (near (panel->masterMeter->getBounds(), { 853.0f, 32.6f, 116.5f, 16.2f }));
    EXPECT_TRUE (near (panel->masterVolumeSlider->getBounds(), { 857.7f, 35.8f, 113.7f, 41.4f }));
    EXPECT_TRUE (near (panel->tempoSlider->getBounds(), { 800.0f, 30.0f, 50.0f, 20.0f }));

    // Both start at the opposite of what is expected, so the test fails if the call leaves them
    // alone. Clicks on the empty parts of the panel pass through it, while its children still take
    // theirs.
    bool takesClicks = true, childrenTakeClicks = false;
    panel->getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_FALSE (takesClicks);
    EXPECT_TRUE (childrenTakeClicks);
}
} // namespace
