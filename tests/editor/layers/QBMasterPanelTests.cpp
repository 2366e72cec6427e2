#include "LayerStripTestSupport.h"

#include "editor/framework/QBMainPanel.h"
#include "editor/layers/QBEffectParameters.h"
#include "editor/layers/QBMasterPanel.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/sampler/QBMaster.h"

#include <optional>

namespace
{
using namespace WidgetTest;

/** Counts the master's volume notifications. */
struct MasterEvents : QBMaster::Listener
{
    void masterVolumeChanged (float) override   { ++volume; }

    int volume = 0;
};

/** Counts the host parameter writes that reach a host. */
struct HostWrites : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override        { ++count; }
    void parameterGestureChanged (int, bool) override       {}

    int count = 0;
};

/** The master page of the open editor, and one of its own on an 800 x 600 page. */
class QBMasterPanelTest : public LayerStripTest
{
protected:
    QBMasterPanelTest()
    {
        window.setLookAndFeel (&lookAndFeel);
        window.addAndMakeVisible (*small);
        small->setBounds (0, 0, 800, 600);
        manager().setCurrentEditorPanel (QBEditorPanel::master);
    }

    ~QBMasterPanelTest() override
    {
        small.reset();
        window.setLookAndFeel (nullptr);
    }

    QBMasterPanel& page()                   { return *editor->masterPanel; }
    QBAudioProcessorGraph& chain()          { return manager().getMaster().getEffectChain(); }

    void modulate (int engine, float amount, float rangePosition, bool bypassed = false)
    {
        manager().getModulationEngine (engine).addModulationToParamsList ("VOLUME MASTER", QBModulationParameter (amount, rangePosition, bypassed), true);
    }

    QBDefaultLAF lookAndFeel;
    HeadlessWindow window { 800, 600 };
    std::unique_ptr<QBMasterPanel> small = std::make_unique<QBMasterPanel> (manager());
};

TEST_F (QBMasterPanelTest, OnAn800By600PageTheMiddleColumnHoldsTheStackAndTheParameters)
{
    auto& p = *small;
    EXPECT_EQ (p.slotStack->getBounds(), juce::Rectangle<int> (286, 41, 227, 151));
    EXPECT_EQ (p.enableButton->getBounds(), juce::Rectangle<int> (286, 0, 227, 600));
    EXPECT_EQ (p.effectParameters->getBounds(), juce::Rectangle<int> (275, 202, 250, 398));
    EXPECT_EQ (p.fxSwitch->getBounds(), juce::Rectangle<int> (341, 15, 112, 36));
    EXPECT_EQ (p.volumeSlider->getBounds(), juce::Rectangle<int> (686, 43, 91, 50));
    EXPECT_EQ (p.meter->getBounds(), juce::Rectangle<int> (682, 39, 93, 19));

    // Back to front: the enable button, the volume under the meter, the switch, parameters, stack.
    const std::vector<juce::Component*> order { p.enableButton.get(), p.volumeSlider.get(), p.meter.get(), p.fxSwitch.get(),
                                                p.effectParameters.get(), p.slotStack.get() };
    EXPECT_EQ (std::vector<juce::Component*> (p.getChildren().begin(), p.getChildren().end()), order);
    bool takesClicks = true, childrenTakeClicks = false;
    p.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_FALSE (takesClicks);
    EXPECT_TRUE (childrenTakeClicks);

    EXPECT_EQ (p.fxSwitch->getButtonText(), "MASTER");
    EXPECT_EQ (p.fxSwitch->onText, "FX ON");
    EXPECT_EQ (p.fxSwitch->offText, "FX OFF");
    EXPECT_FLOAT_EQ (p.fxSwitch->textHeightPercent, 34.29f);
    EXPECT_FLOAT_EQ (p.fxSwitch->trackWidthPercent, 22.58f);
    EXPECT_EQ (p.fxSwitch->onColour, juce::Colours::white);
    EXPECT_EQ (p.fxSwitch->offColour, juce::Colours::white);
    EXPECT_EQ (p.fxSwitch->getToggleState(), chain().isActive());

    auto& volume = *p.volumeSlider;
    EXPECT_EQ (volume.getRange(), juce::Range<double> (0.0, 1.0));
    EXPECT_DOUBLE_EQ (volume.getInterval(), 0.001);
    EXPECT_DOUBLE_EQ (volume.valueToProportionOfLength (0.5), 0.5) << "linear";
    EXPECT_EQ (volume.getComponentID(), "VOLUME MASTER");
    EXPECT_EQ (volume.getTooltip(), "Master Volume");
    EXPECT_DOUBLE_EQ (volume.getDoubleClickReturnValue(), 0.75);
    EXPECT_EQ (&volume.getLookAndFeel(), &p.dotLook);
}

TEST_F (QBMasterPanelTest, TheVolumeIsOneStepPerGestureAndBothPagesFollowTheMaster)
{
    auto& master = manager().getMaster();
    auto& volume = *page().volumeSlider;
    auto& mainVolume = *editor->mainPanel->masterVolumeSlider;

    auto index = history().getWriteIndex();
    volume.mouseDoubleClick (mouseEvent (volume, leftButton));
    EXPECT_FLOAT_EQ (master.getVolume(), 0.75f);
    EXPECT_EQ (stepsSince (index), 1);
    EXPECT_FLOAT_EQ (hostValue ("VOLUME MASTER"), 0.75f);
    EXPECT_DOUBLE_EQ (mainVolume.getValue(), 0.75) << "the main page follows";

    // A drag on the main page moves the master page's dot.
    index = history().getWriteIndex();
    const juce::Point<float> from (10.0f, 20.0f), to (60.0f, 20.0f);
    mainVolume.mouseDown (mouseEvent (mainVolume, from, leftButton, from));
    mainVolume.mouseDrag (mouseEvent (mainVolume, to, leftButton, from, true));
    mainVolume.mouseUp (mouseEvent (mainVolume, to, leftButton, from, true));
    EXPECT_EQ (stepsSince (index), 1);
    EXPECT_NEAR (volume.getValue(), master.getVolume(), 1e-6);
    EXPECT_NE (master.getVolume(), 0.75f);

    // The host moves both without a step; the master's own value is not sent again.
    MasterEvents events;
    HostWrites writes;
    master.addListener (&events);
    hostParameter ("VOLUME MASTER").addListener (&writes);
    index = history().getWriteIndex();

    master.setVolume (0.4f, true);
    EXPECT_NEAR (volume.getValue(), 0.4, 1e-6);
    EXPECT_NEAR (mainVolume.getValue(), 0.4, 1e-6);
    EXPECT_EQ (events.volume, 1);
    EXPECT_EQ (writes.count, 0);

    volume.setValue (0.9, juce::dontSendNotification);
    volume.setValue (0.4, juce::sendNotificationSync);
    EXPECT_EQ (events.volume, 1) << "an equal value calls no listener";
    EXPECT_EQ (writes.count, 0) << "and writes no host value";
    EXPECT_EQ (stepsSince (index), 0);

    hostParameter ("VOLUME MASTER").removeListener (&writes);
    master.removeListener (&events);
}

TEST_F (QBMasterPanelTest, WithTheEffectsOffAClickInTheMiddleColumnTurnsThemOnInOneStep)
{
    auto& p = page();
    chain().setActive (false);
    EXPECT_FALSE (p.slotStack->isVisible());
    EXPECT_FALSE (p.effectParameters->isVisible());
    EXPECT_TRUE (p.enableButton->isVisible());
    EXPECT_FALSE (p.fxSwitch->getToggleState());

    const auto centre = p.getLocalBounds().getCentre();
    const auto isPageColour = [] (juce::Colour c) { return c == juce::Colour (0xff373645); };
    const auto pictureArea = juce::Rectangle<int> (centre.x - 20, centre.y - 20, 40, 40);
    EXPECT_FALSE (boundsOf (snapshot (p).getClippedImage (pictureArea), [&] (juce::Colour c) { return ! isPageColour (c); })
                      .isEmpty()) << "the fx_off picture";

    const auto index = history().getWriteIndex();
    click (*p.enableButton, leftButton);
    EXPECT_TRUE (chain().isActive());
    EXPECT_EQ (stepsSince (index), 1);
    EXPECT_TRUE (p.fxSwitch->getToggleState());
    EXPECT_TRUE (p.slotStack->isVisible());
    EXPECT_TRUE (p.effectParameters->isVisible());
    EXPECT_FALSE (p.enableButton->isVisible());

    // A click there with the effects on changes nothing: the switch is on already.
    const auto afterClick = history().getWriteIndex();
    p.enableButton->onClick();
    EXPECT_TRUE (chain().isActive());
    EXPECT_EQ (stepsSince (afterClick), 0);

    history().undo();
    EXPECT_FALSE (chain().isActive()) << "the undo restores the effects off";
    EXPECT_FALSE (p.slotStack->isVisible());
}

TEST_F (QBMasterPanelTest, TheRowsActOnTheMasterChainAndLayerChainsAreNotThisPagesBusiness)
{
    auto& p = page();
    chain().setActive (true);
    auto& row = *p.slotStack->rows[2];

    const auto index = history().getWriteIndex();
    row.typeMenu.setSelectedId (1 + effectDelay, juce::sendNotificationSync);
    EXPECT_EQ (chain().getSlotType (2), effectDelay);
    EXPECT_EQ (chain().getSelectedSlot(), 2);
    EXPECT_EQ (stepsSince (index), 1);
    EXPECT_TRUE (row.isSelected);
    EXPECT_EQ (p.effectParameters->getEffectType(), effectDelay);

    // A layer's chain changing and selecting leaves the master page as it is.
    p.slotStack->setVisible (false);
    auto& layerChain = manager().getLayer (0).getEffectChain();
    p.effectsGraphChanged (&layerChain);
    p.selectedSlotChanged (&layerChain, 0);
    EXPECT_FALSE (p.slotStack->isVisible());
    EXPECT_TRUE (row.isSelected);
    EXPECT_FALSE (p.slotStack->rows[0]->isSelected);

    p.effectsGraphChanged (&chain());
    EXPECT_TRUE (p.slotStack->isVisible());
}

TEST_F (QBMasterPanelTest, TheVolumeDotSumsTheEnginesAndGoesWhenAllAreBypassed)
{
    auto& p = page();
    auto& properties = p.volumeSlider->getProperties();
    p.stopTimer();

    // Unprocessed engines hold the output 0.5: each offset is amount x 0.5 + range position.
    modulate (0, 1.0f, 0.0f);
    modulate (2, 1.0f, 0.25f);
    p.timerCallback();
    EXPECT_DOUBLE_EQ ((double) properties[QBSlider::canDrawModulationProperty], 1.0);
    EXPECT_DOUBLE_EQ ((double) properties[QBSlider::modulationValueProperty], 1.0) << "0.5 + 0.75, clamped";

    for (int engine = 0; engine < 4; ++engine)
        manager().getModulationEngine (engine).removeModulationWithName ("VOLUME MASTER");

    modulate (0, 1.0f, 0.0f, true);
    modulate (1, -1.0f, 0.0f, true);
    p.timerCallback();
    EXPECT_DOUBLE_EQ ((double) properties[QBSlider::canDrawModulationProperty], 0.0);
    EXPECT_DOUBLE_EQ ((double) properties[QBSlider::modulationValueProperty], 1.0) << "the last value stays";
}
} // namespace
