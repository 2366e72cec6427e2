/*
 * Checks the effects column of one layer: its layout, which parts show for each on/off state, and
 * how its switch, rows and parameter panel stay in step with the effect chain. Clicks and menu
 * choices go from the page to the chain and are counted as history steps, while changes made on
 * the chain or layer directly must reach the page through its callbacks. What shows depends on two
 * flags, the layer's and the chain's, and the layer's takes precedence. Most tests use the
 * fixture's page for layer index 1, whose switch reads "LAYER 2".
 */
#include "editor/layers/EffectSlotsTestSupport.h"

#include "editor/framework/QBUIConstants.h"
#include "library/QBLibraryManager.h"

namespace
{
using namespace WidgetTest;

class QBLayerEffectsComponentTest : public EffectSlotsTest
{
protected:
    QBLayer& pageLayer()        { return manager().getLayer (1); }

    /** How many pixels the column itself (without its children) draws in its middle, where
        the "fx_off" picture goes. */
    int pictureArea()
    {
        // Calls paint directly, because a snapshot of the component would include the children as
        // well.
        const auto image = draw (pageWidth, pageHeight, [this] (juce::Graphics& g) { page->paint (g); });
        const auto middle = page->getLocalBounds().reduced (100);
        // Every pixel that is not the ground colour counts as picture, so the result is near zero
        // when only the ground is drawn.
        return middle.getWidth() * middle.getHeight() - countColour (image, middle, QBUI::themeHighlightColour);
    }

    // The colour at the centre of the switch's thumb, read from a snapshot.
    juce::Colour thumbColour()
    {
        auto& button = *page->fxSwitch;
        button.resized();
        const auto track = button.getTrackBounds();
        // The thumb is as wide as the track is high, so half that height added to its left edge
        // gives its centre.
        const auto centre = juce::Point<float> (button.thumb.current + track.getHeight() / 2.0f, track.getCentreY()).toInt();
        return pixel (snapshot (button), centre.x, centre.y);
    }
};

TEST_F (QBLayerEffectsComponentTest, TheColumnIsLaidOutFromItsSize)
{
    const auto w = pageWidth, h = pageHeight;
    // The expected values repeat the layout's rounding: whole-number division for the top, a cast
    // that cuts off the fraction for the height. One pixel stays free at each side.
    EXPECT_EQ (page->slotStack->getBounds(), juce::Rectangle<int> (1, h * 11 / 100, w - 2, (int) (h * 25.2 / 100)));
    const auto top = (int) (h * 38.4 / 100);
    // The height is taken from the already cut top, so the panel ends exactly at the column's
    // lower edge with no gap from rounding.
    EXPECT_EQ (page->effectParameters->getBounds(), juce::Rectangle<int> (1, top, w - 2, h - top));
    EXPECT_EQ (page->enableButton->getBounds(), page->getLocalBounds());
    // Rounded to nearest, unlike the bounds above, which are cut off.
    EXPECT_EQ (page->fxSwitch->getX(), juce::roundToInt (w * 0.2165f));
    // In JUCE child 0 is painted first and hit last, so the full-size button doesn't cover the
    // switch.
    EXPECT_EQ (page->getIndexOfChildComponent (page->enableButton.get()), 0) << "behind everything";

    EXPECT_EQ (page->fxSwitch->getButtonText(), "LAYER 2");
    EXPECT_EQ (page->fxSwitch->onText, "FX ON");
    EXPECT_EQ (page->fxSwitch->offText, "FX OFF");
    EXPECT_EQ (page->fxSwitch->onColour, manager().getLibraryManager().getPackColour (1));
    EXPECT_TRUE (page->isOpaque());
    EXPECT_TRUE (page->slotStack->isOpaque());
}

TEST_F (QBLayerEffectsComponentTest, TheColumnShowsOneOfThreeStates)
{
    // The first two fields are set on the model, the other four are what the column must then
    // show.
    struct Case { bool layerOn, effectsOn, switchShows, chainShows, enableShows, picture; };
    // With the layer off, the chain's flag makes no visible difference. The enable button shows
    // only with the layer on and its effects off, and the picture shows whenever either is off.
    const Case cases[] {
        { false, true, false, false, false, true },
        { false, false, false, false, false, true },
        { true, false, true, false, true, true },
        { true, true, true, true, false, false },
    };

    for (const auto& c : cases)
    {
        pageLayer().setActive (c.layerOn, false);
        pageChain().setActive (c.effectsOn);
        const auto what = juce::String ("layer ") + (c.layerOn ? "on" : "off") + ", effects " + (c.effectsOn ? "on" : "off");

        EXPECT_EQ (page->fxSwitch->isVisible(), c.switchShows) << what;
        EXPECT_EQ (page->slotStack->isVisible(), c.chainShows) << what;
        EXPECT_EQ (page->effectParameters->isVisible(), c.chainShows) << what;
        EXPECT_EQ (page->enableButton->isVisible(), c.enableShows) << what;
        // More than 20 pixels count as a picture, so a few stray ones don't.
        EXPECT_EQ (pictureArea() > 20, c.picture) << what;
        // The toggle follows the chain even while the switch is hidden, so it is right as soon as
        // the layer comes back.
        EXPECT_EQ (page->fxSwitch->getToggleState(), c.effectsOn) << what;
    }
}

TEST_F (QBLayerEffectsComponentTest, TheSwitchTurnsTheChainOffAsOneStepAndItsThumbGlides)
{
    EXPECT_EQ (thumbColour(), QBUI::defaultLayerColours[1]) << "on: the layer's colour";

    const auto before = history().getWriteIndex();
    click (*page->fxSwitch, leftButton);
    EXPECT_EQ (stepsSince (before), 1);
    EXPECT_FALSE (pageChain().isActive());
    EXPECT_FALSE (page->slotStack->isVisible());

    auto& button = *page->fxSwitch;
    EXPECT_TRUE (button.isTimerRunning());
    EXPECT_EQ (button.getTimerInterval(), QBSwitchButton::glideIntervalMs);
    int ticks = 0;

    // Ticks by hand, with a limit so that a glide that never ends fails the count below instead of
    // hanging.
    for (; button.isTimerRunning() && ticks < 50; ++ticks)
        button.timerCallback();

    EXPECT_EQ (ticks, 10);
    // Compared exactly: the thumb has to land on its resting place, not merely come close.
    EXPECT_EQ (button.thumb.current, button.getRestingThumbX());
    EXPECT_EQ (thumbColour(), juce::Colour (QBLayerEffectsComponent::switchOffColour));
}

TEST_F (QBLayerEffectsComponentTest, WithTheEffectsOffAClickAnywhereButOnTheSwitchTurnsThemOn)
{
    // Done before the write index is taken, so it can't be counted as part of the click.
    pageChain().setActive (false);

    // Over the stack's and the panel's places, nothing but the enable button takes the click.
    for (const auto point : { juce::Point<int> (30, 200), juce::Point<int> (200, 500) })
        EXPECT_EQ (page->getComponentAt (point), page->enableButton.get());

    // The enable button covers this spot too, so the switch must lie in front for its click to
    // arrive.
    EXPECT_EQ (page->getComponentAt (page->fxSwitch->getBounds().getCentre()), page->fxSwitch.get());

    const auto before = history().getWriteIndex();
    click (*page->enableButton, leftButton);
    EXPECT_EQ (stepsSince (before), 1);
    EXPECT_TRUE (pageChain().isActive());
    EXPECT_TRUE (page->slotStack->isVisible());
    EXPECT_FALSE (page->enableButton->isVisible());
}

TEST_F (QBLayerEffectsComponentTest, OnlyTheFirstThreeColumnsDrawASeparator)
{
    for (juce::uint8 layer = 0; layer < 4; ++layer)
    {
        // A separate column for each layer, as the fixture's page covers only one of them.
        QBLayerEffectsComponent column (manager(), layer);
        column.setBounds (0, 0, pageWidth, pageHeight);
        const auto image = snapshot (column);
        // The last pixel across at half height, where a separator would be. The second sample, at
        // 5 % of the height, lies above the line's upper end.
        const auto edge = pixel (image, pageWidth - 1, pageHeight / 2);
        const auto aboveLine = pixel (image, pageWidth - 1, pageHeight * 5 / 100);

        EXPECT_EQ (edge != QBUI::themeHighlightColour, layer < 3) << (int) layer;
        EXPECT_EQ (aboveLine, QBUI::themeHighlightColour) << (int) layer;
    }
}

TEST_F (QBLayerEffectsComponentTest, ARowToggleSwitchesItsSlotAndTheNodeFollowsTheChain)
{
    pageChain().prepare (44100.0, 512, 2);
    // Slot 2 needs an effect before the cases run, because its node is dereferenced in each of
    // them.
    pageChain().rebuildSlots (2, effectPhaser, true);
    auto& toggle = row (2).activeButton;
    ASSERT_TRUE (toggle.isEnabled());
    ASSERT_TRUE (toggle.getToggleState());
    EXPECT_FALSE (row (0).activeButton.isEnabled()) << "an empty slot has no toggle";
    EXPECT_EQ (row (0).activeButton.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_EQ (toggle.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    // The slot's own flag and the node's actual state are kept apart, since switching the chain
    // off bypasses the node without touching the slot's flag.
    struct Case { const char* what; std::function<void()> act; bool slotBypassed, nodeBypassed; };
    // The order matters, as each case starts from the state the one before left. The last one
    // shows that the slot's setting outlives the chain being off and on.
    const Case cases[] {
        { "toggled off", [&] { click (toggle, leftButton); }, true, true },
        { "toggled on", [&] { click (toggle, leftButton); }, false, false },
        { "the chain off", [&] { pageChain().setActive (false); }, false, true },
        { "the chain on", [&] { pageChain().setActive (true); }, false, false },
    };

    for (const auto& c : cases)
    {
        const auto before = history().getWriteIndex();
        c.act();
        EXPECT_EQ (pageChain().isSlotBypassed (2), c.slotBypassed) << c.what;
        EXPECT_EQ (pageChain().getSlotNode (2)->isBypassed(), c.nodeBypassed) << c.what;
        EXPECT_EQ (toggle.getToggleState(), ! c.slotBypassed) << c.what;
        // The panel dims with the slot's own flag, so with only the chain off its controls keep
        // their full alpha.
        EXPECT_EQ (page->effectParameters->getGroup (effectPhaser).front()->getAlpha() < 0.5f, c.slotBypassed) << c.what;

        // The chain cases call the model directly, so only the two clicks are checked for a step.
        if (juce::String (c.what).startsWith ("toggled"))
            EXPECT_EQ (stepsSince (before), 1) << c.what;
    }
}

TEST_F (QBLayerEffectsComponentTest, EveryControlFollowsTheEngineWhateverChangedIt)
{
    // An edit on the page, then its undo: the rows and the panel follow both.
    pageChain().rebuildSlots (3, effectCompressor, true);
    // Menu IDs are the type plus one, because JUCE keeps ID 0 for no selection. The synchronous
    // notification makes the chain change before the next line runs.
    row (1).typeMenu.setSelectedId (effectLoFi + 1, juce::sendNotificationSync);
    // Choosing a type in row 1 also selects slot 1, which is why the panel shows that effect.
    ASSERT_EQ (pageChain().getSelectedSlot(), 1);
    EXPECT_EQ (page->effectParameters->getEffectType(), effectLoFi);

    // The undo restores the selection along with the type, so slot 3 and its compressor come back.
    history().undo();
    EXPECT_EQ (pageChain().getSlotType (1), effectEmpty);
    EXPECT_EQ (row (1).typeMenu.getSelectedId(), 1);
    EXPECT_TRUE (row (3).isSelected);
    EXPECT_EQ (page->effectParameters->getEffectType(), effectCompressor);

    // A state load (as a host restores it) switches the chain off and moves the selection.
    juce::XmlElement stored ("Chain");
    // Starts from a complete saved state and overwrites two attributes, so the rest of the load
    // stays valid.
    pageChain().saveToXml (&stored);
    stored.setAttribute ("active", 0);
    stored.setAttribute ("slotSelected", 3);
    pageChain().loadFromXml (&stored);
    EXPECT_FALSE (page->fxSwitch->getToggleState());
    EXPECT_FALSE (page->slotStack->isVisible());
    EXPECT_TRUE (page->enableButton->isVisible());

    // Calls for another chain or layer change nothing here.
    row (0).typeMenu.setSelectedId (effectReverb + 1, juce::dontSendNotification);
    // The menu in row 0 was just set to a type its slot doesn't hold. A refresh from the page's
    // own chain would overwrite it, so it survives only if the call is ignored.
    page->effectsGraphChanged (&chain (0));
    page->selectedSlotChanged (&chain (-1), 0);
    // Taken for the page's own layer, this false would hide the switch.
    page->layerActiveChanged (&manager().getLayer (0), false);
    EXPECT_EQ (row (0).typeMenu.getSelectedId(), effectReverb + 1);
    EXPECT_TRUE (row (3).isSelected);
    EXPECT_TRUE (page->fxSwitch->isVisible());
}
} // namespace
