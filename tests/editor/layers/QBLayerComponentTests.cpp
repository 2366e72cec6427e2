/*
 * Drives layer strips inside a real editor and checks what reaches the layer, the undo history,
 * the host and the screen. Tests press buttons, tick timers and call drag callbacks directly, so
 * the outcome does not wait for a message loop. Most tests note the history's write index before
 * acting and count the steps since: the switch, solo, link and dice buttons add one step each,
 * while host changes, drops and the editor tool add none. The modulation dot is drawn from
 * properties that the strip stores on its sliders, which is where the tests read it.
 */
#include "LayerStripTestSupport.h"

#include "editor/framework/QBPopupController.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/performance/QBXYPadEngine.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSoundsManager.h"

namespace
{
using namespace WidgetTest;
using Rect = juce::Rectangle<int>;

/** A group button of a preset list: the only kind of drag source a strip takes. */
struct GroupSource : juce::Component
{
    // Marks the source by its component ID and leaves its name empty. A component that is merely
    // named "Group" is tried separately below.
    GroupSource()   { setComponentID ("Group"); }
};

// The payload is positional: the group's reference with its leading letter, whether it has unsaved
// edits, and its sounds as XML text.
juce::var groupDrag (const juce::String& reference, bool edited, const juce::String& soundsXml)
{
    return juce::Array<juce::var> { reference, edited, soundsXml };
}

class QBLayerComponentTest : public LayerStripTest
{
protected:
    juce::DragAndDropTarget::SourceDetails dragFrom (juce::Component& source, const juce::var& description)
    {
        return { description, &source, {} };
    }

    /** Adds a target for the layer's volume or pan to a modulation engine. */
    void modulate (int engine, const juce::String& name, float amount, float rangePosition, bool bypassed = false)
    {
        manager().getModulationEngine (engine).addModulationToParamsList (name, QBModulationParameter (amount, rangePosition, bypassed), true);
    }

    /** The volume control's modulation as drawn: nothing, or the stored value. */
    std::optional<double> volumeDot (int layer)
    {
        const auto& properties = strip (layer).volumePanController->volumeControl->slider.getProperties();

        // A missing "canDrawModulation" counts as permission, so a dot is reported absent when the
        // flag is set to false or no value is stored.
        if (! (bool) properties.getWithDefault ("canDrawModulation", true) || ! properties.contains ("modulationValue"))
            return std::nullopt;

        return (double) properties["modulationValue"];
    }
};

TEST_F (QBLayerComponentTest, TheStripIsLaidOutAtTheGivenFractions)
{
    auto& s = strip (0);
    // The rectangles below are fractions of 253 x 163, so another size stops the test here instead
    // of failing line after line.
    ASSERT_EQ (s.getWidth(), 253);
    ASSERT_EQ (s.getHeight(), 163);

    EXPECT_EQ (s.volumePanController->getBounds(), Rect (0, 78, 253, 85)) << "the bottom 85 rows";
    EXPECT_EQ (s.layerController->getBounds(), Rect (13, 52, 227, 25));
    EXPECT_EQ (s.volumePanController->volumeControl->getBounds(), Rect (12, 0, 229, 42));
    EXPECT_EQ (s.volumePanController->panSlider->getBounds(), Rect (9, 42, 235, 43));
    EXPECT_EQ (s.volumePanController->meter->getBounds(), Rect (15, 35, 225, 4));
    EXPECT_EQ (s.activateOverlay->getBounds(), s.getLocalBounds());

    // Where the hosted editor's test clicks layer 1's pan slider.
    auto& pan = *s.volumePanController->panSlider;
    // The slider is at (9, 42) in a section at (0, 78) of the strip, which puts the strip itself
    // at (5, 525) in the editor.
    EXPECT_EQ (editor->getLocalArea (&pan, pan.getLocalBounds()), Rect (14, 645, 235, 43));

    // Position and size are rounded separately. The switch, for example, gives 13.66, 12.08,
    // 106.77 and 31.79, so its rectangle is (14, 12, 107, 32).
    const auto fractions = [&s] (float x, float y, float w, float h)
    {
        return Rect (juce::roundToInt (253.0f * x), juce::roundToInt (163.0f * y), juce::roundToInt (253.0f * w), juce::roundToInt (163.0f * h));
    };

    EXPECT_EQ (s.switchButton->getBounds(), fractions (0.054f, 0.07414f, 0.422f, 0.195f));
    // The four small buttons share the row y = 10 and the size 29 x 33. Their left edges are 216,
    // 192, 166 and 141, closer together than they are wide, so neighbours overlap by a few pixels.
    EXPECT_EQ (s.soloButton->getBounds(), fractions (0.8536f, 0.06f, 0.1138f, 0.2031f));
    EXPECT_EQ (s.linkButton->getBounds(), fractions (0.759198f, 0.06f, 0.1138f, 0.2031f));
    EXPECT_EQ (s.diceButton->getBounds(), fractions (0.657687f, 0.06f, 0.1138f, 0.2031f));
    EXPECT_EQ (s.editorToolButton->getBounds(), fractions (0.55721f, 0.06f, 0.1138f, 0.2031f));

    // The label is the layer's index plus one.
    EXPECT_EQ (s.switchButton->getButtonText(), "1");
    EXPECT_EQ (strip (3).switchButton->getButtonText(), "4");
}

TEST_F (QBLayerComponentTest, EachButtonIsOneStepAndTheHostFollows)
{
    auto& s = strip (1);
    auto& layer = manager().getLayer (1);
    // The expected counts 1, 2 and 3 below add up from this one index.
    auto index = history().getWriteIndex();

    press (*s.soloButton, leftButton);
    EXPECT_TRUE (layer.isSoloed());
    EXPECT_FLOAT_EQ (hostValue ("SOLO LAYER2"), 1.0f);
    EXPECT_EQ (stepsSince (index), 1);

    press (*s.linkButton, leftButton);
    EXPECT_TRUE (layer.isLinked());
    EXPECT_FLOAT_EQ (hostValue ("LINK LAYER2"), 1.0f);
    EXPECT_EQ (stepsSince (index), 2);

    click (*s.switchButton, leftButton);
    EXPECT_FALSE (layer.isActive());
    EXPECT_FALSE (layer.isSoloed()) << "a soloed layer turned off loses its solo";
    EXPECT_FALSE (s.soloButton->getToggleState()) << "and S follows";
    EXPECT_FLOAT_EQ (hostValue ("ACTIVE LAYER2"), 0.0f);
    // Three and not four: the solo lost with the switch belongs to the switch's own step.
    EXPECT_EQ (stepsSince (index), 3);

    // The host's changes move the buttons and record nothing.
    index = history().getWriteIndex();
    layer.setLink (false, true);
    layer.setActive (true, true);
    EXPECT_FALSE (s.linkButton->getToggleState());
    EXPECT_TRUE (s.switchButton->getToggleState());
    // The strip's controls are hidden while the layer is off, so the host turning it on must also
    // bring them back.
    EXPECT_TRUE (s.soloButton->isVisible());
    EXPECT_EQ (stepsSince (index), 0);
    EXPECT_FALSE (history().isActionPending());

    // Undo returns to the state before the switch, and the buttons follow.
    history().undo();
    // The link is on again although the host had turned it off: the step restores the stored state
    // as a whole, not just the switch.
    EXPECT_TRUE (layer.isActive() && layer.isSoloed() && layer.isLinked());
    EXPECT_TRUE (s.soloButton->getToggleState());
    EXPECT_TRUE (s.linkButton->getToggleState());
}

TEST_F (QBLayerComponentTest, AnOffLayerShowsOnlyItsSwitchAndAClickAnywhereTurnsItOn)
{
    auto& s = strip (2);
    auto& layer = manager().getLayer (2);
    layer.setActive (false, false);

    EXPECT_TRUE (s.switchButton->isVisible());
    EXPECT_TRUE (s.activateOverlay->isVisible());

    // The element type is spelled out because the pointers are of different component classes and
    // no common type could be deduced from them.
    for (auto* hidden : std::initializer_list<juce::Component*> { s.volumePanController.get(), s.layerController.get(), s.soloButton.get(),
                                                                  s.linkButton.get(), s.diceButton.get(), s.editorToolButton.get() })
        EXPECT_FALSE (hidden->isVisible());

    // Where the volume was, the overlay takes the click; the switch lies above it.
    EXPECT_EQ (s.getComponentAt (120, 100), s.activateOverlay.get());
    EXPECT_EQ (s.getComponentAt (s.switchButton->getBounds().getCentre()), s.switchButton.get());

    const auto index = history().getWriteIndex();
    click (*s.activateOverlay, leftButton);
    EXPECT_TRUE (layer.isActive());
    EXPECT_EQ (stepsSince (index), 1);
    EXPECT_FALSE (s.activateOverlay->isVisible());
    EXPECT_TRUE (s.volumePanController->isVisible());
}

TEST_F (QBLayerComponentTest, TheSwitchThumbSlidesInEightTicks)
{
    auto& button = *strip (0).switchButton;
    // The resting place with the layer on. The thumb travels from here to the left edge of the
    // track.
    const auto on = button.thumbX;

    manager().getLayer (0).setActive (false, false);
    EXPECT_TRUE (button.isTimerRunning());
    EXPECT_EQ (button.thumbX, on) << "nothing moves before the first tick";

    for (int tick = 0; tick < 7; ++tick)
        button.timerCallback();

    // After seven ticks the thumb must still be short of the edge; the eighth lands on it exactly
    // and stops the timer.
    EXPECT_GT (button.thumbX, button.trackBounds.getX());
    button.timerCallback();
    EXPECT_EQ (button.thumbX, button.trackBounds.getX());
    EXPECT_FALSE (button.isTimerRunning());
}

TEST_F (QBLayerComponentTest, TheDiceIsAStepEvenWhenItChangesNothing)
{
    auto& s = strip (0);
    auto& layer = manager().getLayer (0);
    auto index = history().getWriteIndex();

    press (*s.diceButton, leftButton);
    EXPECT_EQ (stepsSince (index), 1) << "an empty group list";
    EXPECT_TRUE (groups().getGroupName (0).isEmpty());

    // An off layer hides the dice; its handler, called all the same, loads nothing.
    saveGroup ("Bass");
    saveGroup ("Keys");
    layer.setActive (false, true);
    // Taken after the layer was turned off, so that the count covers the dice alone.
    index = history().getWriteIndex();
    s.diceButton->onClick();
    EXPECT_EQ (stepsSince (index), 1);
    EXPECT_TRUE (groups().getGroupName (0).isEmpty());

    layer.setActive (true, true);
    press (*s.diceButton, leftButton);
    // One step from the dice on the off layer and one from this press; turning the layer on in
    // between added none.
    EXPECT_EQ (stepsSince (index), 2);
    // Which of the two groups comes up is left open, so either is accepted.
    EXPECT_TRUE (groups().getGroupName (0) == "GBass" || groups().getGroupName (0) == "GKeys") << groups().getGroupName (0);
}

TEST_F (QBLayerComponentTest, TheEditorToolOpensTheSoundEditorForItsLayer)
{
    const auto index = history().getWriteIndex();
    press (*strip (2).editorToolButton, leftButton);

    EXPECT_TRUE (manager().isSoundEditorVisible());
    EXPECT_EQ (manager().getSoundEditorLayer(), 2);
    EXPECT_FALSE (editor->layersPanel->isVisible()) << "the sound editor page hides the strip";
    EXPECT_EQ (stepsSince (index), 0);
}

TEST_F (QBLayerComponentTest, TheModulationDotShowsTheSummedOffsets)
{
    auto& s = strip (0);

    // The animator's tick and a direct call to showModulation are used side by side here; both
    // must refresh the dot.
    s.animator->timerCallback();
    EXPECT_FALSE (volumeDot (0).has_value()) << "no engine on the volume";

    // Unprocessed engines hold the output 0.5, so each offset is amount x 0.5 + range position.
    modulate (0, "VOLUME LAYER 1", 1.0f, 0.0f);
    s.animator->timerCallback();
    ASSERT_TRUE (volumeDot (0).has_value());
    EXPECT_NEAR (*volumeDot (0), 0.5, 1e-5);

    modulate (1, "VOLUME LAYER 1", 1.0f, -0.2f);
    s.showModulation();
    // The second engine gives 1.0 x 0.5 - 0.2 = 0.3, which joins the 0.5 of the first.
    EXPECT_NEAR (*volumeDot (0), 0.8, 1e-5) << "two engines: the sum";

    modulate (2, "VOLUME LAYER 1", 1.0f, 0.5f, true);
    s.showModulation();
    // Without the bypass this target would give 1.0 x 0.5 + 0.5 = 1.0 and push the sum to the
    // limit.
    EXPECT_NEAR (*volumeDot (0), 0.8, 1e-5) << "a bypassed target adds nothing";

    modulate (3, "VOLUME LAYER 1", 1.0f, 0.5f);
    s.showModulation();
    // The sum is now 0.8 + 1.0 = 1.8, held at the top of the range.
    EXPECT_NEAR (*volumeDot (0), 1.0, 1e-5) << "clamped";

    manager().getModulationEngine (3).setBypassAllActive (true);
    s.showModulation();
    EXPECT_NEAR (*volumeDot (0), 0.8, 1e-5) << "a bypassed engine counts for nothing";

    // The pan, of another layer: only its own targets count.
    auto& pan = *strip (1).volumePanController->panSlider;
    modulate (0, "PAN LAYER 2", -1.0f, 0.0f);
    strip (1).showModulation();
    EXPECT_DOUBLE_EQ ((double) pan.getProperties()["canDrawModulation"], 1.0);
    // The pan keeps its sign: -1.0 x 0.5 + 0.0 = -0.5.
    EXPECT_NEAR ((double) pan.getProperties()["modulationValue"], -0.5, 1e-5);
    EXPECT_FALSE (volumeDot (1).has_value());

    // The layer index 1 stands for the targets named "LAYER 2". Every engine is cleared, since any
    // of them could still hold one.
    for (int engine = 0; engine < 4; ++engine)
        manager().getModulationEngine (engine).removeModulationsInLayerIndex (1);

    strip (1).showModulation();
    // The flag alone hides the dot; a stored value may remain beside it.
    EXPECT_DOUBLE_EQ ((double) pan.getProperties()["canDrawModulation"], 0.0);
}

TEST_F (QBLayerComponentTest, WhileThePadMovesTheVolumeSliderFollowsTheLayer)
{
    auto& s = strip (0);
    auto& layer = manager().getLayer (0);
    auto& pad = manager().getXYPad();

    // Set before the volume changes, because the pad's movement is what keeps the layer from
    // notifying the slider.
    pad.setMovementActive (true);
    layer.setVolume (0.2f, false, false);
    EXPECT_NE (s.volumePanController->volumeControl->slider.getValue(), 0.2f) << "no notification while the pad moves";

    // The tick reads the layer's volume itself, which is how the slider catches up without a
    // notification.
    s.animator->timerCallback();
    EXPECT_NEAR (s.volumePanController->volumeControl->slider.getValue(), 0.2, 1e-6);
    pad.setMovementActive (false);
}

TEST_F (QBLayerComponentTest, AGroupFromThePresetListLoadsIntoTheLayer)
{
    auto& s = strip (1);
    GroupSource source;
    // The source has to sit inside this editor to be accepted. JUCE takes it out of its parent
    // again when the local is destroyed.
    editor->addAndMakeVisible (source);
    saveGroup ("Bass");

    // An element with the right tag and no sounds in it is enough to count as a list.
    juce::XmlElement sounds ("Sounds");
    const auto text = sounds.toString();
    const auto index = history().getWriteIndex();

    EXPECT_TRUE (s.isInterestedInDragSource (dragFrom (source, groupDrag ("GBass", true, text))));
    // The description is empty here: the glow on entering does not depend on what is carried.
    s.itemDragEnter (dragFrom (source, {}));
    EXPECT_TRUE (s.dragHover);

    s.itemDropped (dragFrom (source, groupDrag ("GBass", true, text)));
    EXPECT_FALSE (s.dragHover);
    EXPECT_EQ (groups().getGroupName (1), "GBass");
    EXPECT_TRUE (groups().isGroupTouched (1));
    // The leading letter is dropped for display, and the edited flag of the payload becomes the
    // "(edit)" mark.
    EXPECT_EQ (s.layerController->groupNameButton->getButtonText(), "Bass (edit)");

    // A group no longer listed still loads, with no name.
    s.itemDropped (dragFrom (source, groupDrag ("GGone", false, text)));
    EXPECT_EQ (s.layerController->groupNameButton->getButtonText(), "-");

    // Text that is not a list of sounds changes nothing.
    s.itemDropped (dragFrom (source, groupDrag ("GBass", false, "<Sounds><S")));
    s.itemDropped (dragFrom (source, groupDrag ("GBass", false, "<PRESET/>")));
    s.itemDropped (dragFrom (source, juce::var ("GBass")));
    EXPECT_EQ (s.layerController->groupNameButton->getButtonText(), "-");
    EXPECT_EQ (stepsSince (index), 0) << "no drop records a step";
}

TEST_F (QBLayerComponentTest, OnlyTheEditorsOwnGroupButtonsAreTaken)
{
    auto& s = strip (0);
    GroupSource inside, outside;
    juce::Component elsewhere;
    elsewhere.addAndMakeVisible (outside);
    editor->addAndMakeVisible (inside);
    juce::Component notAGroup;
    editor->addAndMakeVisible (notAGroup);

    // An empty description is enough, so the answer rests on the source component alone.
    EXPECT_TRUE (s.isInterestedInDragSource (dragFrom (inside, {})));

    juce::Component namedGroup ("Group");     // the preset list's group buttons are named so
    editor->addAndMakeVisible (namedGroup);
    EXPECT_TRUE (s.isInterestedInDragSource (dragFrom (namedGroup, {})));
    EXPECT_FALSE (s.isInterestedInDragSource (dragFrom (outside, {}))) << "another window's";
    EXPECT_FALSE (s.isInterestedInDragSource (dragFrom (notAGroup, {})));
    // A source may be gone before the question is asked, so a null component must be refused and
    // not read.
    EXPECT_FALSE (s.isInterestedInDragSource ({ {}, nullptr, {} }));
}

TEST_F (QBLayerComponentTest, GroupFilesAreTakenByTheirExactExtension)
{
    auto& s = strip (0);
    // The test creates none of these files, so the answer has to come from the name alone.
    EXPECT_TRUE (s.isInterestedInFileDrag ({ "/tmp/Bass.qvgrp" }));
    EXPECT_TRUE (s.isInterestedInFileDrag ({ "/tmp/Bass.qvgroup" }));
    EXPECT_FALSE (s.isInterestedInFileDrag ({ "/tmp/Bass.QVGRP" }));
    EXPECT_FALSE (s.isInterestedInFileDrag ({ "/tmp/Bass.wav", "/tmp/Bass.qvgrp" })) << "only the first file counts";
    EXPECT_FALSE (s.isInterestedInFileDrag ({}));
}

TEST_F (QBLayerComponentTest, ADroppedGroupFileIsCopiedIntoTheGroupsAndLoaded)
{
    auto& s = strip (0);
    auto& popups = manager().getPopupController();
    const auto index = history().getWriteIndex();
    // JUCE puts a generated name in front of this suffix, in the system's temporary folder, and
    // deletes the file when the object goes. That is why the reference is built from the actual
    // file name further down.
    const juce::TemporaryFile outside ("Pads.qvgrp");
    saveGroup ("Source");
    // A copy of a saved group gives the dropped file valid contents.
    ASSERT_TRUE (groups().getGroupFile ("GSource").copyFileTo (outside.getFile()));

    s.fileDragEnter ({ outside.getFile().getFullPathName() }, 5, 5);
    EXPECT_TRUE (s.dragHover);
    s.filesDropped ({ outside.getFile().getFullPathName() }, 5, 5);
    EXPECT_FALSE (s.dragHover);

    const auto reference = "G" + outside.getFile().getFileNameWithoutExtension();
    // The file has to exist in the groups' own folder, not just be loaded from where it was
    // dropped.
    EXPECT_TRUE (groups().getGroupFile (reference).existsAsFile());
    EXPECT_TRUE (groups().isGroupListed (reference));
    EXPECT_EQ (groups().getGroupName (0), reference);
    EXPECT_EQ (s.layerController->groupNameButton->getButtonText(), reference.substring (1));

    // The same name again: the question first; "No" keeps everything as it was.
    groups().loadGroupWithName ({}, 0);
    s.filesDropped ({ outside.getFile().getFullPathName() }, 5, 5);
    auto* question = popups.getNewestPopup();
    // Asserted, because the next lines read through the pointer.
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getType(), QBPopupType::confirmOverwriteGroup);
    popups.pressButton (*question, QBPopupController::resultNo);
    EXPECT_TRUE (groups().getGroupName (0).isEmpty());

    s.filesDropped ({ outside.getFile().getFullPathName() }, 5, 5);
    popups.pressButton (*popups.getNewestPopup(), QBPopupController::resultYes);
    // After "Yes" the same drop goes through to the layer, with the name it had the first time.
    EXPECT_EQ (groups().getGroupName (0), reference);
    EXPECT_EQ (stepsSince (index), 0) << "no drop records a step";
}

TEST_F (QBLayerComponentTest, AFileWithoutAGroupIsReportedAndChangesNothing)
{
    auto& s = strip (0);
    auto& popups = manager().getPopupController();
    const juce::TemporaryFile broken ("Broken.qvgrp");
    // The text ends in the middle of a tag, so it cannot be parsed.
    ASSERT_TRUE (broken.getFile().replaceWithText ("<Sounds><S"));

    s.filesDropped ({ broken.getFile().getFullPathName() }, 5, 5);
    ASSERT_NE (popups.getNewestPopup(), nullptr);
    EXPECT_EQ (popups.getNewestPopup()->getType(), QBPopupType::groupImportFailed);
    // The refusal comes before the file becomes a listed group, so a bad file leaves no entry
    // behind.
    EXPECT_FALSE (groups().isGroupListed ("G" + broken.getFile().getFileNameWithoutExtension()));
    EXPECT_TRUE (groups().getGroupName (0).isEmpty());
    // Answers the message so that it does not stay open.
    popups.pressButton (*popups.getNewestPopup(), QBPopupController::resultOk);
}

TEST_F (QBLayerComponentTest, AGroupFromTheGroupsFolderIsLoadedAsItIs)
{
    saveGroup ("Strings");
    // The dropped file is already the group's stored file, so its name is taken by itself. That
    // must not count as an overwrite.
    strip (2).filesDropped ({ groups().getGroupFile ("GStrings").getFullPathName() }, 5, 5);
    EXPECT_EQ (groups().getGroupName (2), "GStrings");
    EXPECT_EQ (manager().getPopupController().getNewestPopup(), nullptr) << "no question for the group's own file";
}

TEST_F (QBLayerComponentTest, TheStripPaintsAGlowOnlyUnderADrag)
{
    auto& s = strip (0);
    // Calls the strip's own paint without its children, so the pixels read below come from the
    // strip and not from a button.
    const auto paintStrip = [&s] { return draw (s.getWidth(), s.getHeight(), [&s] (juce::Graphics& g) { s.paint (g); }); };

    EXPECT_EQ (pixel (paintStrip(), 100, 5).getAlpha(), 0);

    s.fileDragEnter ({ "/tmp/x.qvgrp" }, 1, 1);
    const auto glow = paintStrip();
    // Sampled one row from the top and three from the bottom of 163, to catch the direction of the
    // fade as well as its presence.
    EXPECT_GT (pixel (glow, 100, 1).getAlpha(), 80);
    EXPECT_LT (pixel (glow, 100, 160).getAlpha(), 10) << "fading to nothing at the bottom";

    s.fileDragExit ({ "/tmp/x.qvgrp" });
    EXPECT_EQ (pixel (paintStrip(), 100, 5).getAlpha(), 0);
}

TEST_F (QBLayerComponentTest, TheColoursFollowThePack)
{
    auto& s = strip (2);
    const auto& library = manager().getLibraryManager();
    // The thumb takes the pack colour with the layer's own index. Colour 6 is shared by the track
    // and the button fills, and the "on" fills are fixed colours outside the pack.
    EXPECT_EQ (s.switchButton->onThumbColour, library.getPackColour (2));
    EXPECT_EQ (s.switchButton->offThumbColour, juce::Colour (0xff555369));
    EXPECT_EQ (s.switchButton->trackColour, library.getPackColour (6));
    EXPECT_EQ (s.soloButton->fillColour, library.getPackColour (6));
    EXPECT_EQ (s.soloButton->fillOnColour, juce::Colour (0xffff707f));
    EXPECT_EQ (s.linkButton->fillOnColour, juce::Colour (0xff5591ff));
    EXPECT_EQ (s.diceButton->fillColour, library.getPackColour (6));
}
} // namespace
