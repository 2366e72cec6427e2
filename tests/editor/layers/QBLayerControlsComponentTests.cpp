/*
 * Drives the controls column of each layer with synthetic mouse events and checks the result in
 * the engine, the undo history, the host parameter and the drawn pixels. A gesture on a page runs
 * to the layer's engine, and the engine's notification comes back to the page, so the tests also
 * change the engine directly and expect the control to follow without a history step. Timers are
 * ticked by hand, so animations and modulation dots are checked tick by tick with no waiting.
 * Tests that count steps take the history's write index before the action and pass it to
 * stepsSince afterwards.
 */
#include "LayerStripTestSupport.h"

#include "editor/framework/QBControlsPanel.h"
#include "editor/layers/QBLayerControlsComponent.h"
#include "engine/performance/QBModulationEngine.h"

#include <optional>

namespace
{
using namespace WidgetTest;

/** Every value the engine reported for the transpose and how often it switched voice modes. */
struct EngineEvents : QBSamplerEngineMPE::Listener
{
    // The engine pointer is dropped, so a recorder can't tell engines apart and should listen to a
    // single one.
    void transposeChanged (QBSamplerEngineMPE*, int semitones) override    { transposes.push_back (semitones); }
    void voiceModeChanged (QBSamplerEngineMPE*, QBVoiceMode) override       { ++voiceModes; }

    std::vector<int> transposes;
    int voiceModes = 0;
};

// Switches the editor to the controls panel before each test body, and gives short access to a
// layer's page and engine.
class QBLayerControlsComponentTest : public LayerStripTest
{
protected:
    QBLayerControlsComponentTest()
    {
        manager().setCurrentEditorPanel (QBEditorPanel::controls);
    }

    // The index counts from zero while IDs and parameter names count from one, so page (1) holds
    // "TRANSPOSE LAYER 2".
    QBLayerControlsComponent& page (int layer)      { return *editor->controlsPanel->layerViews[(size_t) layer]; }
    QBSamplerEngineMPE& engine (int layer)          { return manager().getLayer (layer).getSamplerEngine(); }

    // Only changes the engine's list. The dot properties are compared after the page's next
    // timerCallback, so call that before reading them.
    void modulate (int engineIndex, const juce::String& name, float amount, float rangePosition)
    {
        manager().getModulationEngine (engineIndex).addModulationToParamsList (name, QBModulationParameter (amount, rangePosition, false), true);
    }

    void removeModulations (int layer)
    {
        // Goes through all four engines because the dot tests spread their modulations over
        // engines 0 to 3. One entry left behind would keep its dot alive.
        for (int engineIndex = 0; engineIndex < 4; ++engineIndex)
            manager().getModulationEngine (engineIndex).removeModulationsInLayerIndex (layer);
    }

    /** A drag of the transpose slider through the places of each value in `values`. */
    static void dragThrough (QBSlider& slider, std::initializer_list<double> values)
    {
        const auto y = (float) slider.getHeight() / 2.0f;
        // The press lands on the first value's place, so the list must not be empty. Starting with
        // the slider's current value keeps the press itself from changing anything.
        const juce::Point<float> start ((float) slider.getPositionOfValue (*values.begin()), y);
        slider.mouseDown (mouseEvent (slider, start, leftButton, start));
        juce::Point<float> at = start;

        // The first value is dragged to as well, which is a move of zero pixels. With { 0, 1, 2 }
        // the slider is pressed at 0 and then dragged to 0, 1 and 2.
        for (auto value : values)
        {
            at = { (float) slider.getPositionOfValue (value), y };
            slider.mouseDrag (mouseEvent (slider, at, leftButton, start, true));
        }

        // Released where the last drag ended, so letting go adds no further movement.
        slider.mouseUp (mouseEvent (slider, at, leftButton, start, true));
    }

    // The modulation dot's value as stored in the slider's properties, or nullopt while drawing is
    // switched off. No pixels are read.
    static std::optional<double> dotOf (const QBSlider& slider)
    {
        const auto& properties = slider.getProperties();

        // A missing flag counts as true, so an empty result proves that the flag was really
        // written as false.
        if (! (bool) properties.getWithDefault (QBSlider::canDrawModulationProperty, true))
            return std::nullopt;

        return (double) properties[QBSlider::modulationValueProperty];
    }

    /** The white dot's left edge in the row under the octave selector, if it is drawn. */
    std::optional<int> octaveDotX (int layer)
    {
        auto& p = page (layer);
        const auto image = snapshot (p);
        // Rounded outwards so that no partly covered pixel row is cut off.
        const auto row = p.getOctaveDotArea().getSmallestIntegerContainer();
        // Searches the full page width, as the dot can lie to the left of the selector. Because
        // the strip starts at x = 0, the result is already in page coordinates.
        const auto dot = boundsOf (image.getClippedImage (row.withX (0).withWidth (p.getWidth())), [] (juce::Colour c)
        {
            // Separates the light dot from the dark ground: 0xff373645 has a brightness of 0x45 /
            // 255, about 0.27, well under the limit.
            return c.getBrightness() > 0.45f;
        });

        return dot.isEmpty() ? std::nullopt : std::optional<int> (dot.getX());
    }
};

TEST_F (QBLayerControlsComponentTest, TheControlsLieWhereTheColumnPutsThemWithTheirNamesAndRanges)
{
    auto& p = page (1);
    // An assertion, because the child bounds below hold only for a column of 253 by 482. The x of
    // 253 puts page 1 directly after the first column.
    ASSERT_EQ (p.getBounds(), juce::Rectangle<int> (253, 0, 253, 482));

    EXPECT_EQ (p.glideSlider->getBounds(), juce::Rectangle<int> (20, 73, 209, 50));
    EXPECT_EQ (p.transposeSlider->getBounds(), juce::Rectangle<int> (17, 155, 215, 50));
    EXPECT_EQ (p.fineTuneSlider->getBounds(), juce::Rectangle<int> (17, 245, 215, 50));
    EXPECT_EQ (p.envelopeController->getBounds(), juce::Rectangle<int> (20, 333, 209, 122));
    EXPECT_EQ (p.voiceModeSelector->getBounds(), juce::Rectangle<int> (34, 39, 186, 26));
    EXPECT_EQ (p.octaveSelector->getBounds(), juce::Rectangle<int> (24, 208, 207, 26));
    EXPECT_EQ (p.getIndexOfChildComponent (p.activateButton.get()), 0) << "the activation button lies at the back";

    struct Expected
    {
        // Borrowed from the page, which keeps ownership.
        QBSlider* slider;
        const char* title;
        const char* id;
        juce::Range<double> range;
        double interval;
        double value;
        const char* text;
    };

    auto& look = p.centredSliderLAF;
    const Expected sliders[] {
        { p.fineTuneSlider.get(), "FINE TUNE", "FINE LAYER 2", { -100.0, 100.0 }, 1.0, -37.0, "-37" },
        { p.transposeSlider.get(), "TRANSPOSE", "TRANSPOSE LAYER 2", { -12.0, 12.0 }, 1.0, 5.0, "5" },
        { p.glideSlider.get(), "GLIDE", "", { 0.0, 1.0 }, 0.01, 0.35, "35%" },
    };

    for (const auto& s : sliders)
    {
        SCOPED_TRACE (s.title);
        EXPECT_EQ (s.slider->getTitle(), s.title);
        EXPECT_EQ (s.slider->getComponentID(), s.id);
        EXPECT_EQ (s.slider->getRange(), s.range);
        EXPECT_DOUBLE_EQ (s.slider->getInterval(), s.interval);
        EXPECT_DOUBLE_EQ (s.slider->getSkewFactor(), 1.0);
        EXPECT_DOUBLE_EQ (s.slider->getDoubleClickReturnValue(), 0.0);
        // Set without notification, so the value is there to be formatted but slider listeners are
        // not told.
        s.slider->setValue (s.value, juce::dontSendNotification);
        // The slider's own look decides which formatter applies: the cast succeeds for the
        // centred-thumb look, otherwise the text comes from the page's sliderLAF. The value is
        // formatted through the interval and suffix rules of that look, so 0.35 has to read "35%".
        auto* laf = dynamic_cast<QBHorizontalWithCentredThumbSliderLAF*> (&s.slider->getLookAndFeel());
        EXPECT_EQ (laf != nullptr ? laf->makeCentredValueText (*s.slider) : p.sliderLAF.makeValueText (*s.slider), s.text);
    }

    EXPECT_FALSE (look.showPanText);
    EXPECT_FLOAT_EQ (look.modulationDotTopPercent, 63.36f);
    EXPECT_FLOAT_EQ (look.modulationDotLeftPercent, 1.8f);
    EXPECT_FLOAT_EQ (p.sliderLAF.titleFontHeightPercent, 17.86f);

    const char* octaves[] { "-24", "-12", "0", "12", "24" };

    for (int i = 0; i < QBPentaSelector::numButtons; ++i)
        EXPECT_EQ (p.octaveSelector->getButton (i).getButtonText(), octaves[i]);

    EXPECT_EQ (p.octaveSelector->getComponentID(), "OCTAVE LAYER 2");
    EXPECT_TRUE (p.octaveSelector->getButton (2).getToggleState()) << "the engine's octave, 0 semitones";

    const char* modes[] { "MONO", "LEGATO", "POLY" };

    for (int mode = 0; mode < 3; ++mode)
    {
        // The cast relies on the enumerators running 0, 1, 2 in the order of the texts above.
        auto& button = p.voiceModeSelector->getButton ((QBVoiceMode) mode);
        EXPECT_EQ (button.getButtonText(), modes[mode]);
        // JUCE lets only one button of a non-zero radio group be on among siblings, so the three
        // must share the same id.
        EXPECT_EQ (button.getRadioGroupId(), 17);
        EXPECT_EQ (button.getToggleState(), mode == (int) QBVoiceMode::Poly);
    }
}

TEST_F (QBLayerControlsComponentTest, ATransposeDragIsOneStepThatTheEngineAndTheHostFollow)
{
    EngineEvents events;
    engine (0).addListener (&events);
    const auto index = history().getWriteIndex();

    // Starts at 0, the value the slider already has, so the first reported transpose is 1.
    dragThrough (*page (0).transposeSlider, { 0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0 });

    EXPECT_EQ (events.transposes, std::vector<int> ({ 1, 2, 3, 4, 5, 6, 7 })) << "each integer the drag passes";
    EXPECT_EQ (engine (0).getTranspose(), 7);
    EXPECT_EQ (stepsSince (index), 1);
    // The mouse-up has to close the action. One left pending would mean the gesture never became a
    // finished step.
    EXPECT_FALSE (history().isActionPending());
    EXPECT_EQ (hostParameter ("TRANSPOSE LAYER 1").getCurrentValueAsText(), "7");

    // One undo takes back the whole drag, from 7 straight to 0 and not to 6.
    history().undo();
    EXPECT_EQ (engine (0).getTranspose(), 0);
    EXPECT_DOUBLE_EQ (page (0).transposeSlider->getValue(), 0.0) << "the slider follows the undo";
    EXPECT_EQ (hostParameter ("TRANSPOSE LAYER 1").getCurrentValueAsText(), "0");

    // The recorder is a local and the engine was given its address, so it must be removed before
    // the test returns.
    engine (0).removeListener (&events);
}

TEST_F (QBLayerControlsComponentTest, AVoiceModePressCallsTheEngineOnceAndEveryPressIsAStep)
{
    EngineEvents events;
    engine (0).addListener (&events);
    auto& selector = *page (0).voiceModeSelector;
    auto index = history().getWriteIndex();

    press (selector.getButton (QBVoiceMode::Mono), leftButton);
    release (selector.getButton (QBVoiceMode::Mono), leftButton);
    press (selector.getButton (QBVoiceMode::Legato), leftButton);
    release (selector.getButton (QBVoiceMode::Legato), leftButton);

    EXPECT_EQ (engine (0).getVoiceMode(), QBVoiceMode::Legato);
    EXPECT_EQ (events.voiceModes, 2) << "the button switched off by the radio group changes nothing";
    EXPECT_EQ (stepsSince (index), 2);
    // The host value is the middle of the mode's share of the range: Legato is index 1 of three,
    // so (1 + 0.5) / 3 = 0.5.
    EXPECT_FLOAT_EQ (hostParameter ("VOICE MODE 1").getValue(), 1.5f / 3.0f);
    EXPECT_FALSE (selector.getButton (QBVoiceMode::Mono).getToggleState());

    // Pressing the chosen mode again is still a step, though the engine ignores it.
    index = history().getWriteIndex();
    press (selector.getButton (QBVoiceMode::Legato), leftButton);
    release (selector.getButton (QBVoiceMode::Legato), leftButton);
    EXPECT_EQ (stepsSince (index), 1);
    EXPECT_EQ (events.voiceModes, 2);

    // The steps are Mono, Legato and Legato again. The first undo takes back the repeated press
    // and the second the change to Legato, which leaves Mono.
    history().undo();
    history().undo();
    EXPECT_EQ (engine (0).getVoiceMode(), QBVoiceMode::Mono);
    EXPECT_TRUE (selector.getButton (QBVoiceMode::Mono).getToggleState()) << "the buttons follow the undo";

    engine (0).removeListener (&events);
}

TEST_F (QBLayerControlsComponentTest, TheVoiceModeHighlightSlidesInEightTicksAtAlpha4c)
{
    auto& selector = *page (2).voiceModeSelector;
    // Measured in the selector's own coordinates, the same as getHighlightX and the snapshot taken
    // below.
    const auto centreOf = [&] (QBVoiceMode mode) { return selector.getButton (mode).getBounds().getCentreX(); };
    ASSERT_EQ (selector.getHighlightX(), centreOf (QBVoiceMode::Poly));
    // Stopped first, so that a running timer further down can only come from the mode change.
    selector.stopTimer();

    // Set on the engine and not by a press, so the slide has to be started by the engine's
    // notification.
    engine (2).setVoiceMode (QBVoiceMode::Mono, true, true);
    ASSERT_TRUE (selector.isTimerRunning());
    EXPECT_EQ (selector.getTimerInterval(), 10);

    std::vector<int> positions;

    // The limit of 20 makes an animation that doesn't end fail at the size check below instead of
    // hanging the test.
    while (selector.isTimerRunning() && positions.size() < 20)
    {
        selector.timerCallback();
        positions.push_back (selector.getHighlightX());
    }

    ASSERT_EQ (positions.size(), 8u);
    EXPECT_EQ (positions.back(), centreOf (QBVoiceMode::Mono));
    // Compares the fourth tick with the third: the highlight passes through places in between on
    // its way left, and doesn't jump.
    EXPECT_LT (positions[3], positions[2]);

    // The highlight is the layer colour at alpha 0x4c over the dark pill.
    const auto image = snapshot (selector);
    // Alpha 0x4c is 76 of 255, so about 30 % of the layer colour is mixed into the pill.
    const auto expected = juce::Colour (0xff25252f).overlaidWith (selector.colour.withAlpha ((juce::uint8) 0x4c));
    const auto centre = image.getPixelAt (centreOf (QBVoiceMode::Mono), 4);
    // Two levels of tolerance per channel leave room for rounding in the blend.
    EXPECT_NEAR (centre.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (centre.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR (centre.getBlue(), expected.getBlue(), 2);
    // The place the highlight has left must show the bare pill colour again, hence the exact
    // comparison.
    EXPECT_EQ (image.getPixelAt (centreOf (QBVoiceMode::Poly), 4), juce::Colour (0xff25252f));
}

TEST_F (QBLayerControlsComponentTest, AnOctavePressIsOneStepAndEveryControlFollowsTheEngineWithoutOne)
{
    auto& p = page (3);
    auto index = history().getWriteIndex();
    press (p.octaveSelector->getButton (3), leftButton);
    release (p.octaveSelector->getButton (3), leftButton);
    // The octave is stored as the button's index, not in semitones: 3 stands for the button
    // labelled "12".
    EXPECT_EQ (engine (3).getOctave(), 3);
    EXPECT_EQ (stepsSince (index), 1);
    // Again the middle of a share, here one of five: (3 + 0.5) / 5 = 0.7. This parameter name has
    // no space before the number, unlike the selector's component ID.
    EXPECT_FLOAT_EQ (hostParameter ("OCTAVE LAYER4").getValue(), 3.5f / 5.0f);

    // The host, a state load or an undo move the controls; none of it is a step.
    index = history().getWriteIndex();
    auto& e = engine (3);
    e.setTranspose (-3, true, true);
    e.setFine (42.0f, true, true);
    e.setGlide (0.6f, true, true);
    e.setOctave (0, true, true);
    e.setVoiceMode (QBVoiceMode::Legato, true, true);
    EXPECT_DOUBLE_EQ (p.transposeSlider->getValue(), -3.0);
    EXPECT_DOUBLE_EQ (p.fineTuneSlider->getValue(), 42.0);
    // The float 0.6f is not exactly 0.6 as a double, so this needs a tolerance, while -3 and 42
    // convert exactly.
    EXPECT_NEAR (p.glideSlider->getValue(), 0.6, 1e-6);
    EXPECT_TRUE (p.octaveSelector->getButton (0).getToggleState());
    EXPECT_TRUE (p.voiceModeSelector->getButton (QBVoiceMode::Legato).getToggleState());
    EXPECT_EQ (stepsSince (index), 0);
    EXPECT_FALSE (history().isActionPending());

    // A notification from another layer's engine is not this page's.
    p.transposeChanged (&engine (0), 9);
    // The callback was called by hand with engine 0 on the page of layer 3, so a page that ignored
    // the sender would now show 9.
    EXPECT_DOUBLE_EQ (p.transposeSlider->getValue(), -3.0);
}

TEST_F (QBLayerControlsComponentTest, ALinkedLayersPageFollowsWithoutAStepOfItsOwn)
{
    manager().getLayer (0).setLink (true, false);
    manager().getLayer (1).setLink (true, false);
    const auto index = history().getWriteIndex();

    dragThrough (*page (0).transposeSlider, { 0.0, 2.0, 4.0 });
    // A double-click sends the slider back to its return value of 0, a gesture of its own and so a
    // second step.
    page (0).glideSlider->mouseDoubleClick (mouseEvent (*page (0).glideSlider, leftButton));

    EXPECT_EQ (engine (1).getTranspose(), 4);
    EXPECT_DOUBLE_EQ (page (1).transposeSlider->getValue(), 4.0);
    EXPECT_DOUBLE_EQ (page (2).transposeSlider->getValue(), 0.0) << "an unlinked layer stays";
    EXPECT_EQ (stepsSince (index), 2) << "the drag and the double-click, nothing for the linked page";
}

TEST_F (QBLayerControlsComponentTest, ALayerSwitchedOffShowsFxOffAndAClickAnywhereSwitchesItOn)
{
    auto& p = page (2);
    auto& layer = manager().getLayer (2);
    layer.setActive (false, false);

    // The list type is written out because the pointers have different classes, from which no
    // common element type could be deduced.
    for (auto* control : std::initializer_list<juce::Component*> { p.glideSlider.get(), p.fineTuneSlider.get(),
                                                                    p.transposeSlider.get(), p.envelopeController.get(),
                                                                    p.voiceModeSelector.get(), p.octaveSelector.get() })
        EXPECT_FALSE (control->isVisible());

    EXPECT_TRUE (p.activateButton->isVisible());
    EXPECT_EQ (p.activateButton->getBounds(), p.getLocalBounds());

    const auto off = snapshot (p);
    // The margin is 482 x 0.19 cut to 91 pixels, leaving a middle area of 71 by 300.
    const auto pictureArea = p.getLocalBounds().reduced ((int) (482 * 0.19));
    EXPECT_FALSE (boundsOf (off.getClippedImage (pictureArea), [] (juce::Colour c) { return c != juce::Colour (0xff373645); })
                      .isEmpty()) << "the fx_off picture";
    // This point lies inside the voice mode selector's bounds of (34, 39, 186, 26), so plain
    // ground means the selector is not drawn.
    EXPECT_EQ (off.getPixelAt (126, 50), juce::Colour (0xff373645)) << "no voice modes";

    // A deliberately wrong colour. Without it the check at the end would pass even if switching
    // the layer on recoloured nothing.
    p.voiceModeSelector->setColour (juce::Colours::black);
    const auto index = history().getWriteIndex();
    click (*p.activateButton, leftButton);

    EXPECT_TRUE (layer.isActive());
    EXPECT_EQ (stepsSince (index), 0) << "switching a layer on is no step";
    EXPECT_TRUE (p.glideSlider->isVisible());
    EXPECT_FALSE (p.activateButton->isVisible());
    EXPECT_EQ (p.voiceModeSelector->colour, manager().getLibraryManager().getPackColour (2)) << "recoloured";
}

TEST_F (QBLayerControlsComponentTest, OnlyTheFourthColumnHasNoSeparator)
{
    for (int layer = 0; layer < 4; ++layer)
    {
        const auto image = snapshot (page (layer));
        const auto edge = image.getPixelAt (252, 240);
        // x = 252 is the last pixel of the 253 wide column. Plain ground there must coincide with
        // layer 3, so both a missing and a surplus line fail.
        EXPECT_EQ (edge == juce::Colour (0xff373645), layer == 3) << layer;
        // 8 % of 482 is about 38, so y = 20 lies above the line's upper end.
        EXPECT_EQ (image.getPixelAt (252, 20), juce::Colour (0xff373645)) << "the line ends above the top 8 %";
    }
}

TEST_F (QBLayerControlsComponentTest, TheModulationDotsFollowTheEnginesAndRepaintOnlyTheirArea)
{
    auto& p = page (0);
    // With the real timer stopped, the dots change only on the ticks called here.
    p.stopTimer();
    p.timerCallback();
    EXPECT_FALSE (dotOf (*p.fineTuneSlider).has_value());
    EXPECT_FALSE (dotOf (*p.transposeSlider).has_value());

    // Unprocessed engines hold the output 0.5: each offset is amount x 0.5 + range position.
    modulate (0, "FINE LAYER 1", 1.0f, 0.0f);
    // Engine 0 adds 1 x 0.5 + 0 = 0.5 and this one 1 x 0.5 - 0.2 = 0.3, together 0.8.
    modulate (2, "FINE LAYER 1", 1.0f, -0.2f);
    // A negative amount turns the offset round: -1 x 0.5 + 0 = -0.5.
    modulate (1, "TRANSPOSE LAYER 1", -1.0f, 0.0f);
    p.timerCallback();
    // An assertion, since the optional is dereferenced on the next line.
    ASSERT_TRUE (dotOf (*p.fineTuneSlider).has_value());
    EXPECT_NEAR (*dotOf (*p.fineTuneSlider), 0.8, 1e-5) << "two engines: the sum";
    EXPECT_NEAR (*dotOf (*p.transposeSlider), -0.5, 1e-5);

    removeModulations (0);
    p.timerCallback();
    EXPECT_FALSE (dotOf (*p.fineTuneSlider).has_value()) << "gone on the next tick";
    EXPECT_FALSE (dotOf (*p.transposeSlider).has_value());

    // The octave's dot: +1 at 110 % of the selector's width, -1 at 10 %, from the column's edge.
    std::vector<juce::Rectangle<int>> repainted;
    // The component takes ownership of the recorder, which writes into the local vector. It has to
    // be removed before the vector goes out of scope.
    p.setCachedComponentImage (new RepaintRecorder (repainted));
    // Drops whatever was recorded while the recorder was being installed, so that only the tick's
    // repaints count.
    repainted.clear();

    // Gives 1 x 0.5 + 0.5 = 1, the upper end of the dot's travel.
    modulate (3, "OCTAVE LAYER 1", 1.0f, 0.5f);
    p.timerCallback();
    // The row starts 5 pixels below the selector, which ends at y = 234. Widened by 14 it spans x
    // = 10 to 245, enough for a dot that starts at 20.7, left of the selector, or at 227.7.
    const auto dotRow = juce::Rectangle<int> (24, 239, 207, 5).expanded (14);
    EXPECT_EQ (repainted, std::vector<juce::Rectangle<int>> { dotRow }) << "only the dot's row";
    EXPECT_TRUE (p.octaveModulated);

    repainted.clear();
    p.timerCallback();
    EXPECT_TRUE (repainted.empty()) << "nothing changed, nothing repainted";

    p.setCachedComponentImage (nullptr);
    const auto width = (float) p.octaveSelector->getWidth();
    ASSERT_TRUE (octaveDotX (0).has_value());
    // With a width of 207 the dot is expected at 227.7, and one pixel of tolerance covers rounding
    // and soft edges.
    EXPECT_NEAR (*octaveDotX (0), width * 1.1f, 1.0f);

    removeModulations (0);
    // Gives -1 x 0.5 - 0.5 = -1, the lower end, where the dot belongs at 207 x 0.1 = 20.7.
    modulate (3, "OCTAVE LAYER 1", -1.0f, -0.5f);
    p.timerCallback();
    ASSERT_TRUE (octaveDotX (0).has_value());
    EXPECT_NEAR (*octaveDotX (0), width * 0.1f, 1.0f);

    p.setCachedComponentImage (new RepaintRecorder (repainted));
    repainted.clear();
    // The dot is still drawn at this point, so the next tick must repaint its row once to wipe it.
    removeModulations (0);
    p.timerCallback();
    EXPECT_EQ (repainted, std::vector<juce::Rectangle<int>> { dotRow }) << "the tick after clears the dot";
    p.setCachedComponentImage (nullptr);
    EXPECT_FALSE (octaveDotX (0).has_value());
}
} // namespace
