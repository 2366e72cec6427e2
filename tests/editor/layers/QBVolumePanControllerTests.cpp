/*
 * Puts the volume and pan controllers of four layers side by side and checks the path between
 * control, layer and host parameter in both directions. A user's gesture goes from the slider to
 * its layer, on to linked layers and the host, and makes one undo step. A change that comes from
 * the host goes from the layer to the slider and must stop there, with no step, no write and no
 * second notification. Layers, links and history belong to the processor's manager, which each
 * test creates afresh.
 */
#include "editor/framework/WidgetTestSupport.h"

#include "core/QBActionManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "editor/framework/QBDefaultLAF.h"
#include "editor/layers/QBVolumePanController.h"
#include "engine/performance/QBXYPadEngine.h"
#include "library/QBLibraryManager.h"
#include "support/HeadlessWindow.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using namespace WidgetTest;

/** Counts a layer's notifications. */
struct LayerEvents : QBLayer::Listener
{
    void layerVolumeChanged (QBLayer*, float) override  { ++volume; }
    void layerPanChanged (QBLayer*, float) override     { ++pan; }

    int volume = 0, pan = 0;
};

class QBVolumePanControllerTest : public ::testing::Test
{
protected:
    QBVolumePanControllerTest()
    {
        // Set before the controllers are added, as child components without a look-and-feel of
        // their own take their parent's.
        window.setLookAndFeel (&lookAndFeel);

        for (int i = 0; i < 4; ++i)
        {
            // Each controller works on the layer of its own index, and four widths of 253 fill the
            // window's 1012.
            controllers[(size_t) i] = std::make_unique<QBVolumePanController> (manager(), &manager().getLayer (i));
            window.addAndMakeVisible (*controllers[(size_t) i]);
            controllers[(size_t) i]->setBounds (253 * i, 0, 253, 85);
        }
    }

    ~QBVolumePanControllerTest() override
    {
        // The controllers go first, while the window still has its look-and-feel and the processor
        // still owns the layers they were given.
        for (auto& controller : controllers)
            controller.reset();

        // JUCE expects that no component still refers to a look-and-feel when it is destroyed.
        window.setLookAndFeel (nullptr);
    }

    QBManager& manager()                    { return processor->getManager(); }
    QBVolumePanController& controller (int i) { return *controllers[(size_t) i]; }
    QBActionManager& history()              { return manager().getActionManager(); }

    // Names must match exactly, and the two kinds are spelled differently: "VOLUME LAYER 1" has a
    // space before the number, "PAN LAYER1" has none. A name that isn't found fails the test, and
    // the first parameter only serves as something to return.
    juce::AudioProcessorParameter& hostParameter (const juce::String& name)
    {
        for (auto* parameter : processor->getParameters())
            if (parameter->getName (100) == name)
                return *parameter;

        ADD_FAILURE() << "no host parameter " << name;
        return *processor->getParameters().getFirst();
    }

    // Host values are normalised to 0..1, so a pan of -1..1 appears here as (pan + 1) / 2.
    float hostValue (const juce::String& name)    { return hostParameter (name).getValue(); }

    /** A drag across a component by the mouse, from x = `from` to x = `to` on its middle row. */
    static void drag (juce::Component& component, float from, float to)
    {
        const auto y = (float) component.getHeight() / 2.0f;
        const juce::Point<float> start (from, y), end (to, y);
        // The handlers are called directly, so the whole gesture is over on return and needs no
        // message loop. Down and up must both be sent, as the drag tests count one undo step for
        // the complete gesture.
        component.mouseDown (mouseEvent (component, start, leftButton, start));
        component.mouseDrag (mouseEvent (component, end, leftButton, start, true));
        component.mouseUp (mouseEvent (component, end, leftButton, start, true));
    }

    // Must stand before the processor: members are built in this order, and the program kind in
    // force at creation decides whether there are host parameters.
    const QBProgramKind::ScopedOverride plugIn { false };
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    QBDefaultLAF lookAndFeel;
    HeadlessWindow window { 1012, 85 };
    std::array<std::unique_ptr<QBVolumePanController>, 4> controllers;
};

TEST_F (QBVolumePanControllerTest, TheControlsLieWhereTheStripPutsThem)
{
    auto& c = controller (0);
    EXPECT_EQ (c.volumeControl->getBounds(), juce::Rectangle<int> (12, 0, 229, 42));
    EXPECT_EQ (c.panSlider->getBounds(), juce::Rectangle<int> (9, 42, 235, 43));
    // The meter's rows 35 to 38 lie within the volume control's 0 to 41, so the child order
    // checked below decides which of them is seen.
    EXPECT_EQ (c.meter->getBounds(), juce::Rectangle<int> (15, 35, 225, 4));

    // Component IDs count layers from 1, while controller() counts from 0.
    EXPECT_EQ (c.volumeControl->getComponentID(), "VOLUME LAYER 1");
    EXPECT_EQ (controller (2).panSlider->getComponentID(), "PAN LAYER 3");
    EXPECT_EQ (c.panSlider->getTitle(), "PAN");
    EXPECT_EQ (c.getIndexOfChildComponent (c.meter.get()), 2) << "the meter lies above the volume control";

    EXPECT_FLOAT_EQ (c.volumeLaf.modulationDotTopPercent, 66.6f);
    EXPECT_FLOAT_EQ (c.panLaf.modulationDotTopPercent, 66.6f);
    EXPECT_FLOAT_EQ (c.panLaf.modulationDotLeftPercent, 2.0f);
}

TEST_F (QBVolumePanControllerTest, TheVolumeTravelIsSkewedAroundPointThree)
{
    auto& slider = controller (0).volumeControl->slider;
    EXPECT_EQ (slider.getRange(), juce::Range<double> (0.0, 1.0));
    EXPECT_DOUBLE_EQ (slider.getInterval(), 0.001);
    EXPECT_NEAR (slider.getValue(), manager().getLayer (0).getVolume(), 1e-6);

    EXPECT_EQ (juce::roundToInt (slider.valueToProportionOfLength (0.3) * 100.0), 50);
    EXPECT_EQ (juce::roundToInt (slider.valueToProportionOfLength (0.75) * 100.0), 85);
    // With a range of 0..1 the position is the value raised to the skew factor. Putting 0.3 in the
    // middle needs ln 0.5 / ln 0.3 = 0.5757, and 0.75 then lies at 0.75 ^ 0.5757 = 0.847, the 85 %
    // above.
    EXPECT_NEAR (slider.getSkewFactor(), 0.5757, 0.0001);
}

TEST_F (QBVolumePanControllerTest, ADoubleClickIsOneStepAndReachesTheHost)
{
    auto& layer = manager().getLayer (0);
    auto& volume = *controller (0).volumeControl;
    auto& pan = *controller (0).panSlider;
    // Both start away from their double-click values, so that each double-click is a real change
    // and the undo has something to return to.
    layer.setVolume (0.2f, false, false);
    layer.setPan (-0.6f, false, false);

    // Read after the set-up, so that only the double-click's step is counted.
    auto index = history().getWriteIndex();
    volume.mouseDoubleClick (mouseEvent (volume, leftButton));
    EXPECT_FLOAT_EQ (layer.getVolume(), 0.75f);
    EXPECT_EQ (history().getWriteIndex(), index + 1);
    EXPECT_FALSE (history().isActionPending());
    EXPECT_FLOAT_EQ (hostValue ("VOLUME LAYER 1"), 0.75f);

    index = history().getWriteIndex();
    pan.mouseDoubleClick (mouseEvent (pan, leftButton));
    EXPECT_FLOAT_EQ (layer.getPan(), 0.0f);
    EXPECT_EQ (history().getWriteIndex(), index + 1);
    // The centre of the pan range is the middle of the host's: (0 + 1) / 2 = 0.5.
    EXPECT_FLOAT_EQ (hostValue ("PAN LAYER1"), 0.5f);
    EXPECT_EQ (controller (0).panLaf.makeCentredValueText (pan), "C");

    // An undo restores both with no new step.
    history().undo();
    // The newest step is the pan's, so a single undo brings back the -0.6 held before that
    // double-click.
    EXPECT_FLOAT_EQ (layer.getPan(), -0.6f);
    EXPECT_NEAR (pan.getValue(), -0.6, 1e-6) << "the slider follows the undo";
}

TEST_F (QBVolumePanControllerTest, ADragIsOneStepAndMovesOnlyTheLinkedLayers)
{
    auto& layers = manager();
    // Layers 0 and 1 are linked and 2 and 3 are not, so one drag shows both what follows and what
    // must stay.
    layers.getLayer (0).setLink (true, false);
    layers.getLayer (1).setLink (true, false);
    const auto unlinkedVolume = layers.getLayer (2).getVolume();
    const auto index = history().getWriteIndex();

    drag (*controller (0).volumeControl, 200.0f, 40.0f);

    const auto dragged = layers.getLayer (0).getVolume();
    EXPECT_LT (dragged, 0.1f);
    EXPECT_FLOAT_EQ (layers.getLayer (1).getVolume(), dragged);
    EXPECT_NEAR (controller (1).volumeControl->slider.getValue(), dragged, 1e-6) << "the linked layer's control follows";
    EXPECT_FLOAT_EQ (layers.getLayer (2).getVolume(), unlinkedVolume);
    EXPECT_NEAR (controller (2).volumeControl->slider.getValue(), unlinkedVolume, 1e-6);
    EXPECT_EQ (history().getWriteIndex(), index + 1) << "one step for the whole drag, linked layers included";

    // This drag starts on the other linked layer, as the link has to work from either side.
    drag (*controller (1).panSlider, 120.0f, 230.0f);
    EXPECT_GT (layers.getLayer (1).getPan(), 0.9f);
    EXPECT_NEAR (controller (0).panSlider->getValue(), layers.getLayer (1).getPan(), 1e-6);
    EXPECT_FLOAT_EQ (layers.getLayer (3).getPan(), 0.0f);
    EXPECT_EQ (history().getWriteIndex(), index + 2);
}

TEST_F (QBVolumePanControllerTest, TheHostMovesTheControlsWithoutAStepOrAHostWrite)
{
    auto& layer = manager().getLayer (1);
    LayerEvents events;
    HostWrites writes;
    layer.addListener (&events);
    hostParameter ("PAN LAYER2").addListener (&writes);
    hostParameter ("VOLUME LAYER 2").addListener (&writes);
    const auto index = history().getWriteIndex();

    // The last argument marks the change as coming from the host. It still notifies the layer's
    // listeners, which is how the slider learns of it.
    layer.setPan (0.4f, false, true);
    EXPECT_NEAR (controller (1).panSlider->getValue(), 0.4, 1e-6);
    EXPECT_EQ (events.pan, 1) << "the control's change went back to no one";

    layer.setVolume (0.3f, false, true);
    EXPECT_NEAR (controller (1).volumeControl->slider.getValue(), 0.3, 1e-6);
    EXPECT_EQ (events.volume, 1);
    EXPECT_EQ (writes.count, 0) << "no host write for a change from the host";
    EXPECT_EQ (history().getWriteIndex(), index);
    EXPECT_FALSE (history().isActionPending());

    // A value the layer already has is not sent again.
    layer.setPan (0.25f, false, true);
    // The slider is first moved away silently, because JUCE ignores setValue() with the value a
    // slider already has. Going back to 0.25 then does fire, and it is the layer, still at 0.25,
    // that must stop it.
    controller (1).panSlider->setValue (0.1, juce::dontSendNotification);
    controller (1).panSlider->setValue (0.25, juce::sendNotificationSync);
    EXPECT_EQ (events.pan, 2);
    EXPECT_EQ (writes.count, 0);

    // The control's own change is written.
    controller (1).panSlider->setValue (-0.25, juce::sendNotificationSync);
    // This change starts at the control, so it reaches the host once, as (-0.25 + 1) / 2 = 0.375.
    EXPECT_EQ (writes.count, 1);
    EXPECT_FLOAT_EQ (hostValue ("PAN LAYER2"), 0.375f);

    // The listeners are locals and a parameter keeps only a pointer to them, so they must be taken
    // off before the test returns.
    hostParameter ("PAN LAYER2").removeListener (&writes);
    hostParameter ("VOLUME LAYER 2").removeListener (&writes);
    layer.removeListener (&events);
}

TEST_F (QBVolumePanControllerTest, WhileThePadMovesTheDragSetsOnlyItsLayer)
{
    auto& layers = manager();
    layers.getLayer (0).setLink (true, false);
    layers.getLayer (1).setLink (true, false);
    LayerEvents events;
    layers.getLayer (0).addListener (&events);
    const auto otherVolume = layers.getLayer (1).getVolume();

    // The two layers are linked, so it is only this flag that keeps the drag from reaching layer
    // 1. It must be set before the drag begins.
    layers.getXYPad().setMovementActive (true);
    drag (*controller (0).volumeControl, 200.0f, 60.0f);
    layers.getXYPad().setMovementActive (false);

    EXPECT_LT (layers.getLayer (0).getVolume(), 0.2f);
    EXPECT_FLOAT_EQ (layers.getLayer (1).getVolume(), otherVolume) << "no propagation while the pad moves";
    EXPECT_EQ (events.volume, 0) << "no notification while the pad moves";

    layers.getLayer (0).removeListener (&events);
}

TEST_F (QBVolumePanControllerTest, TheColoursComeFromThePack)
{
    auto& c = controller (3);
    const auto& library = manager().getLibraryManager();
    // The pan thumb takes the pack colour of the layer's own index, 3, while the track backgrounds
    // and the meter share index 6. The two literals equal the defaults that the colour selector's
    // reset test lists for rows 3 and 6.
    EXPECT_EQ (c.panSlider->findColour (juce::Slider::thumbColourId), library.getPackColour (3));
    EXPECT_EQ (c.volumeControl->slider.findColour (juce::Slider::thumbColourId), juce::Colour (0xff6561fc));
    EXPECT_EQ (c.volumeLaf.trackBackgroundColour, juce::Colour (0xff25252f));
    EXPECT_EQ (c.panLaf.trackBackgroundColour, library.getPackColour (6));
    EXPECT_EQ (c.meter->colour, library.getPackColour (6));
}

TEST (QBVolumePanControllerStandalone, TheStandaloneWritesNoHostParameter)
{
    // A plain TEST, since the fixture holds the program kind at plug-in. The override has to be in
    // force before the processor is created.
    const QBProgramKind::ScopedOverride standalone { true };
    juce::ScopedJuceInitialiser_GUI juce;
    const auto processor = createProcessor();
    auto& manager = processor->getManager();
    // With no parameters at all, the double-clicks below must set the layer without finding one to
    // write to.
    EXPECT_TRUE (processor->getParameters().isEmpty());

    QBVolumePanController controller (manager, &manager.getLayer (0));
    controller.setBounds (0, 0, 253, 85);
    controller.panSlider->mouseDoubleClick (mouseEvent (*controller.panSlider, leftButton));
    controller.volumeControl->mouseDoubleClick (mouseEvent (*controller.volumeControl, leftButton));
    EXPECT_FLOAT_EQ (manager.getLayer (0).getPan(), 0.0f);
    EXPECT_FLOAT_EQ (manager.getLayer (0).getVolume(), 0.75f);
}
} // namespace
