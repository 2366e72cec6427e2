/*
 * Plays the keyboard strip through a headless window and checks where each note ends up: in a
 * layer's chord generator, in its arpeggiator or on its MPE instrument. Mouse events enter at the
 * window and pass through the keyboard to the layers, and the tests then read the engines' queues,
 * held notes and playing notes. Other tests cover the two wheels, the timer that returns the pitch
 * wheel, the painted key ranges and labels, and MIDI that arrives on an audio thread. The fixture
 * prepares the processor before it shows the strip, and the strip is destroyed before the window
 * and the processor it refers to.
 */
#include "../framework/WidgetTestSupport.h"

#include "core/QBActionManager.h"
#include "core/QBProcessor.h"
#include "editor/sounds/QBKeyboardMPEComponent.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/performance/QBChordEngine.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/QBSoundsManager.h"
#include "library/QBLibraryManager.h"
#include "support/AllocationCounter.h"
#include "support/HeadlessWindow.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace WidgetTest;

/** Counts the change notifications a slider sends. */
struct ChangeCounter : juce::Slider::Listener
{
    // Counts calls and ignores the value, since the tests only need to know whether a slider
    // notified at all.
    void sliderValueChanged (juce::Slider*) override   { ++changes; }
    int changes = 0;
};

class QBKeyboardMPEComponentTest : public ::testing::Test
{
protected:
    // The strip of a 1024 x 768 editor.
    QBKeyboardMPEComponentTest()
    {
        // The processor is prepared before the first event, so the blocks some tests run later
        // match this rate and size.
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        window.addAndMakeVisible (*strip);
        strip->setBounds (0, 0, 1014, 75);
    }

    QBManager& manager()            { return processor->getManager(); }
    QBMidiManager& midi()           { return manager().getMidiManager(); }
    QBKeyboardMPE& keyboard()       { return strip->keyboard; }

    /** The mouse at `position` in the keyboard, its button down or up, delivered as the window
        system delivers it. */
    void mouse (juce::Point<float> position, bool down)
    {
        // Positions are given in the keyboard's own coordinates, so its offset in the strip is
        // added: with the wheels taking 50 pixels, keyboard x 10 becomes window x 60. Once a test
        // has destroyed the strip there is no keyboard to ask, and the position is used as it
        // stands. The growing eventTime keeps each event later than the one before.
        const auto inWindow = position + (strip != nullptr ? keyboard().getBounds().getPosition().toFloat() : juce::Point<float>());
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow,
                                            down ? leftButton : juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis() + ++eventTime);
    }

    /** A point on key `note` at `depth` (0 its top edge, 1 its bottom) of the white keys' length. */
    juce::Point<float> onKey (int note, float depth)
    {
        // The cap keeps the point on a black key, which ends sooner. With white keys 75 long, a
        // depth of 0.9 asks for y 67.5, but a black key ends at 52.5, so the point lands at 52.
        const auto key = keyboard().getRectangleForKey (note);
        return { key.getCentreX(), juce::jmin (key.getBottom() - 0.5f, keyboard().getWhiteNoteLength() * depth) };
    }

    /** What layer `layer`'s chord generator takes from the editor at its next block. */
    std::vector<std::vector<juce::uint8>> chordQueue (int layer)
    {
        // The engine puts the editor's waiting messages into the input buffer, which starts empty,
        // so whatever is in it afterwards came from the keyboard. Reading empties the queue: a
        // second call returns only what was played since the first.
        juce::MidiBuffer in, out;
        manager().getLayer (layer).getChordEngine().processBlock (in, out, 64);
        std::vector<std::vector<juce::uint8>> messages;

        for (const auto event : in)
            messages.emplace_back (event.data, event.data + event.numBytes);

        return messages;
    }

    void mapSound (int layer, int low, int high)
    {
        // The upper end is exclusive: a range of 48 to 53 covers keys 48 to 52. The key display
        // does not follow by itself, so a test calls updateKeysWithSoundAttached() after its last
        // sound.
        QBSamplerSound::Ptr sound (new QBSamplerSound ((juce::uint8) layer, low, low));
        sound->setKeyRange (low, high);
        manager().getLayer (layer).getSamplerEngine().getSounds().addSound (sound);
    }

    // The order matters: the strip is built from the processor's manager and shown in the window,
    // so it comes after both and is destroyed before them.
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    HeadlessWindow window { 1014, 75 };
    std::unique_ptr<QBKeyboardMPEComponent> strip = std::make_unique<QBKeyboardMPEComponent> (processor->getManager());
    juce::int64 eventTime = 0;
};

//==============================================================================
TEST_F (QBKeyboardMPEComponentTest, TheWheelsSitAtTheLeftAndTheKeysTakeTheRest)
{
    struct Size
    {
        int width, height;
        juce::Rectangle<int> pitch, modulation, keys;
    };

    // The three widths add up to the strip's width: 25 + 25 + 964 = 1014 and 31 + 31 + 1192 =
    // 1254.
    const Size sizes[] {
        { 1014, 75, { 0, 8, 25, 51 }, { 25, 8, 25, 51 }, { 50, 0, 964, 75 } },     // 1024 x 768 editor
        { 1254, 93, { 0, 10, 31, 63 }, { 31, 10, 31, 63 }, { 62, 0, 1192, 93 } },  // 1266 x 950 editor
    };

    for (const auto& size : sizes)
    {
        SCOPED_TRACE (size.width);
        strip->setSize (size.width, size.height);
        EXPECT_EQ (strip->pitchWheel.getBounds(), size.pitch);
        EXPECT_EQ (strip->modulationWheel.getBounds(), size.modulation);
        EXPECT_EQ (keyboard().getBounds(), size.keys);
        // A key is 1.353 % of the strip's full width, wheels included: about 13.72 pixels at 1014
        // and 16.97 at 1254.
        EXPECT_FLOAT_EQ (keyboard().getKeyWidth(), (float) size.width * 1.353f / 100.0f);
        EXPECT_FLOAT_EQ (keyboard().getRectangleForKey (0).getX(), 0.0f) << "no scroll buttons, nothing scrolled";
    }

    EXPECT_EQ (keyboard().getRangeStart(), 0);
    EXPECT_EQ (keyboard().getRangeEnd(), 120);
    EXPECT_FALSE (keyboard().getWantsKeyboardFocus());
    EXPECT_FLOAT_EQ (keyboard().getBlackNoteLengthProportion(), 0.7f);
}

TEST_F (QBKeyboardMPEComponentTest, TheWheelsDriveTheMidiManagerAndFollowItWithoutAnEcho)
{
    auto& pitch = strip->pitchWheel;
    auto& modulation = strip->modulationWheel;
    EXPECT_EQ (pitch.getSliderStyle(), juce::Slider::LinearBarVertical);
    // The pitch wheel covers the 14-bit MIDI range with its rest position at 8192, the modulation
    // wheel the 7-bit range from 0.
    EXPECT_EQ (pitch.getRange(), juce::Range<double> (0.0, 16383.0));
    EXPECT_EQ (pitch.getValue(), 8192.0);
    EXPECT_EQ (modulation.getRange(), juce::Range<double> (0.0, 127.0));
    EXPECT_EQ (modulation.getValue(), 0.0);
    EXPECT_EQ (modulation.getName(), "MODULATION WHEEL");
    EXPECT_EQ (pitch.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_TRUE (strip->pitchWheelLAF.bipolar);
    EXPECT_FALSE (strip->modulationWheelLAF.bipolar);

    auto& history = manager().getActionManager();
    const auto writeIndex = history.getWriteIndex();

    pitch.setValue (3000.0, juce::sendNotificationSync);
    modulation.setValue (90.0, juce::sendNotificationSync);
    EXPECT_EQ (midi().getPitchBend(), 3000);
    EXPECT_EQ (midi().getModulationWheel(), 90);
    EXPECT_EQ (history.getWriteIndex(), writeIndex) << "the wheels play, they record no undo step";

    // The counters join only after the wheels have been moved by hand, so a count above 0 can only
    // come from the MIDI manager's own changes. Such a notification would send the value straight
    // back to the manager it came from.
    ChangeCounter pitchChanges, modulationChanges;
    pitch.addListener (&pitchChanges);
    modulation.addListener (&modulationChanges);

    midi().setPitchBend (15000);
    midi().setModulationWheel (12);
    EXPECT_EQ (pitch.getValue(), 15000.0);
    EXPECT_EQ (modulation.getValue(), 12.0);
    EXPECT_EQ (pitchChanges.changes, 0);
    EXPECT_EQ (modulationChanges.changes, 0);

    // The counters are locals and the wheels live on in the fixture's strip, so they are taken off
    // before they go out of scope.
    pitch.removeListener (&pitchChanges);
    modulation.removeListener (&modulationChanges);

    // A strip made later opens where the MIDI manager stands.
    QBKeyboardMPEComponent later (manager());
    EXPECT_EQ (later.pitchWheel.getValue(), 15000.0);
    EXPECT_EQ (later.modulationWheel.getValue(), 12.0);
}

TEST_F (QBKeyboardMPEComponentTest, AReleasedPitchWheelReturnsToTheCentreInStepsOf500)
{
    auto& pitch = strip->pitchWheel;
    const auto top = juce::Point<float> (12.0f, 2.0f);

    // The press may move the slider by itself, so the value is set after it: the release then
    // starts from exactly 12000.
    pitch.mouseDown (mouseEvent (pitch, top, leftButton, top));
    pitch.setValue (12000.0, juce::sendNotificationSync);
    pitch.mouseUp (mouseEvent (pitch, top, leftButton, top));

    ASSERT_TRUE (strip->isTimerRunning());
    EXPECT_EQ (strip->getTimerInterval(), 8);

    std::vector<int> bends;

    // The callback is called by hand, so the test needs no waiting and no message loop. The limit
    // of 20 ends the loop if the timer never stops.
    while (strip->isTimerRunning() && bends.size() < 20)
    {
        strip->timerCallback();
        bends.push_back (midi().getPitchBend());
    }

    // From 12000 the way to the centre is 3808, seven steps of 500 and a rest of 308. The eighth
    // step is cut short at 8192 instead of overshooting to 8000, and the timer stops there.
    EXPECT_EQ (bends, (std::vector<int> { 11500, 11000, 10500, 10000, 9500, 9000, 8500, 8192 }));
    EXPECT_EQ (pitch.getValue(), 8192.0);

    // From below the centre it rises; a grab stops the return at once.
    pitch.mouseDown (mouseEvent (pitch, top, leftButton, top));
    pitch.setValue (1000.0, juce::sendNotificationSync);
    pitch.mouseUp (mouseEvent (pitch, top, leftButton, top));
    strip->timerCallback();
    EXPECT_EQ (midi().getPitchBend(), 1500);

    // The press alone has to stop the timer, or the next callback would pull the wheel away from
    // the hand holding it.
    pitch.mouseDown (mouseEvent (pitch, top, leftButton, top));
    EXPECT_FALSE (strip->isTimerRunning());

    // Released at the centre: nothing to return.
    pitch.setValue (8192.0, juce::sendNotificationSync);
    pitch.mouseUp (mouseEvent (pitch, top, leftButton, top));
    EXPECT_FALSE (strip->isTimerRunning());
}

//==============================================================================
TEST_F (QBKeyboardMPEComponentTest, OneClickPlaysEachLayerThroughItsChordsItsArpeggiatorOrItsInstrument)
{
    // Layers 0 and 1 get one generator each and layers 2 and 3 none, so a single click exercises
    // the three routes side by side.
    manager().getLayer (0).getChordEngine().enabled = true;
    manager().getLayer (1).getArpEngine().setActive (true, false);

    mouse (onKey (60, 0.5f), true);

    // 0x91 is a note-on on channel 2, as the low half of a status byte counts channels from 0. The
    // velocity of 64 comes from the click at half the key's length.
    EXPECT_EQ (chordQueue (0), (std::vector<std::vector<juce::uint8>> { { 0x91, 60, 64 } }));
    EXPECT_EQ (manager().getLayer (1).getArpEngine().getHeldNotes(), std::vector<int> { 60 });

    for (const int layer : { 2, 3 })
    {
        auto& instrument = midi().getLayerInstrument (layer);
        ASSERT_EQ (instrument.getNumPlayingNotes(), 1) << layer;
        const auto note = instrument.getNote (0);
        EXPECT_EQ (note.initialNote, 60);
        EXPECT_GE (note.midiChannel, 2) << "a member channel of the zone";
        EXPECT_EQ (keyboard().getPlayedNote (layer, 0) >= 0, true);
    }

    EXPECT_EQ (midi().getInputInstrument().getNumPlayingNotes(), 1) << "the framework keyboard's own note";

    // The release takes the same routes back: a note-off (0x81) for the chord generator, an empty
    // arpeggiator and silent instruments. The played-note entry returns to -1, which stands for no
    // note.
    mouse (onKey (60, 0.5f), false);

    EXPECT_EQ (chordQueue (0), (std::vector<std::vector<juce::uint8>> { { 0x81, 60, 0 } }));
    EXPECT_TRUE (manager().getLayer (1).getArpEngine().getHeldNotes().empty());
    EXPECT_EQ (midi().getLayerInstrument (2).getNumPlayingNotes(), 0);
    EXPECT_EQ (midi().getLayerInstrument (3).getNumPlayingNotes(), 0);
    EXPECT_EQ (keyboard().getPlayedNote (2, 0), -1);
}

TEST_F (QBKeyboardMPEComponentTest, AReleaseFollowsTheLayersStateAtThatMoment)
{
    auto& layer = manager().getLayer (1);
    layer.getArpEngine().setActive (true, false);
    mouse (onKey (64, 0.5f), true);
    ASSERT_EQ (layer.getArpEngine().getHeldNotes(), std::vector<int> { 64 });

    // The chord generator, switched on while the key is held, comes first at the release.
    layer.getChordEngine().enabled = true;
    // The route is looked up at the release and not remembered from the press. The press went to
    // the arpeggiator, but the note-off now goes to the chord generator, so the arpeggiator still
    // holds 64. Code that changes a layer's generators while keys are down has to reckon with
    // this.
    mouse (onKey (64, 0.5f), false);

    EXPECT_EQ (chordQueue (1), (std::vector<std::vector<juce::uint8>> { { 0x81, 64, 0 } }));
    EXPECT_EQ (layer.getArpEngine().getHeldNotes(), std::vector<int> { 64 });
    EXPECT_EQ (keyboard().getPlayedNote (1, 0), -1) << "the entry is gone";
}

TEST_F (QBKeyboardMPEComponentTest, EachMouseSourcePlaysOnItsOwnMemberChannel)
{
    // Two fingers of a touch screen, mouse sources 1 and 2.
    keyboard().pressLayers (60, 0.5f, 1);
    keyboard().pressLayers (67, 0.5f, 2);

    auto& instrument = midi().getLayerInstrument (3);
    ASSERT_EQ (instrument.getNumPlayingNotes(), 2);
    // MPE carries pitch bend per channel, so two fingers on one channel would bend each other's
    // notes.
    EXPECT_NE (instrument.getNote (0).midiChannel, instrument.getNote (1).midiChannel);

    // The release names only the source, so the keyboard has to look up the key that source
    // pressed.
    keyboard().releaseLayers (1);
    ASSERT_EQ (instrument.getNumPlayingNotes(), 1);
    EXPECT_EQ (instrument.getNote (0).initialNote, 67) << "each source releases its own note";
    keyboard().releaseLayers (2);
    EXPECT_EQ (instrument.getNumPlayingNotes(), 0);
}

TEST_F (QBKeyboardMPEComponentTest, NearTheTopTheInstrumentsPlayLouderAndChordsNeverGetVelocityZero)
{
    struct Case { float position; int chordVelocity, instrumentVelocity; };

    // The two scales run in opposite directions. At 0.5 chords get 63.5, rounded to 64, and
    // instruments half of 16383, rounded to 8192. At 0.004 the instruments get 0.996 * 16383 =
    // 16317. Chords stop at 1 at the top edge, because a MIDI note-on with velocity 0 counts as a
    // note-off.
    for (const auto& c : { Case { 0.0f, 1, 16383 }, Case { 0.004f, 1, 16317 }, Case { 0.5f, 64, 8192 }, Case { 1.0f, 127, 0 } })
    {
        EXPECT_EQ (QBKeyboardMPE::velocityForChordsAndArpeggiator (c.position), c.chordVelocity) << c.position;
        EXPECT_EQ (QBKeyboardMPE::velocityForInstruments (c.position), c.instrumentVelocity) << c.position;
    }

    manager().getLayer (1).getArpEngine().setActive (true, false);
    manager().getLayer (0).getChordEngine().enabled = true;
    auto& instrument = midi().getLayerInstrument (2);

    const auto velocityAt = [&] (juce::Point<float> point)
    {
        // The velocity has to be read between press and release, as the note leaves the
        // instrument's list when the key goes up.
        mouse (point, true);
        const auto velocity = instrument.getNote (0).noteOnVelocity.as14BitInt();
        mouse (point, false);
        return velocity;
    };

    EXPECT_GT (velocityAt (onKey (62, 0.1f)), velocityAt (onKey (62, 0.9f)));

    // At the very top edge the chord generator still gets a sounding note.
    chordQueue (0);
    // The two clicks above also queued chord messages for layer 0, and the call before this press
    // drains them so that the comparison sees this note alone.
    mouse ({ keyboard().getRectangleForKey (62).getCentreX(), 0.0f }, true);
    EXPECT_EQ (chordQueue (0), (std::vector<std::vector<juce::uint8>> { { 0x91, 62, 1 } }));
    mouse ({ keyboard().getRectangleForKey (62).getCentreX(), 0.0f }, false);
}

TEST_F (QBKeyboardMPEComponentTest, ASidewaysDragBendsTheInstrumentNotesByTheKeysItCrosses)
{
    const auto centreOf = [this] (int note) { return keyboard().getRectangleForKey (note).getCentreX(); };
    // Turns semitones into a 14-bit bend for a range of 96 either way: 0 gives 8191.5, rounded to
    // 8192; +2 gives 98 / 192 * 16383 = 8362; -96 gives 0.
    const auto bendFor = [] (float semitones) { return juce::roundToInt ((semitones + 96.0f) / 192.0f * 16383.0f); };
    const auto e = keyboard().getRectangleForKey (64);

    // The highest key, 120, reaches past the keyboard's right edge: the mouse stops at the edge.
    const auto edge = (float) keyboard().getWidth() - 1.0f;
    // Key 120 is the 71st white key, so it starts at about 960.4 and its centre lies at 967.2,
    // while the mouse stops at 963. That is about 0.31 of a key left of the centre, and half of it
    // is subtracted from the 58 semitones between keys 62 and 120: a bend of about 57.85.
    const auto top = keyboard().getRectangleForKey (120);

    struct Case { float x; int initialNote; int bend; };

    // Inside a key the bend follows at half rate: a quarter of a key's width off the centre is
    // 0.125 semitones. From key 110 down to key 0 would be 110 semitones, which is cut to 96 and
    // gives a bend of 0.
    const Case cases[] {
        { centreOf (62), 62, 8192 },                                                // its own key's centre
        { centreOf (64), 62, bendFor (2.0f) },                                      // two semitones up
        { e.getCentreX() + e.getWidth() * 0.25f, 64, bendFor (0.125f) },            // within a key: half the way
        { 5000.0f, 62, bendFor ((edge - top.getCentreX()) / top.getWidth() * 0.5f + 58.0f) },
        { -50.0f, 62, bendFor (-62.0f) },                                           // held at the lowest key, 0
        { -50.0f, 110, bendFor (-96.0f) },                                          // 96 semitones at most
    };

    for (const auto& c : cases)
        EXPECT_EQ (keyboard().getBendForPosition (c.x, c.initialNote), c.bend) << c.x << " from " << c.initialNote;

    manager().getLayer (0).getChordEngine().enabled = true;
    manager().getLayer (1).getArpEngine().setActive (true, false);

    mouse (onKey (62, 0.5f), true);
    // A second event with the button still down is a drag, so the note keeps its initial key 62
    // and only its bend changes.
    mouse ({ centreOf (64), 40.0f }, true);

    for (const int layer : { 2, 3 })
    {
        const auto note = midi().getLayerInstrument (layer).getNote (0);
        EXPECT_EQ (note.pitchbend.as14BitInt(), bendFor (2.0f)) << layer;
    }

    EXPECT_EQ (midi().getLayerInstrument (0).getNumPlayingNotes(), 0) << "chord notes are not on the instrument";
    EXPECT_EQ (midi().getLayerInstrument (1).getNumPlayingNotes(), 0);
    mouse ({ centreOf (64), 40.0f }, false);
}

TEST_F (QBKeyboardMPEComponentTest, KeysHeldWhenTheStripGoesAreReleased)
{
    manager().getLayer (1).getArpEngine().setActive (true, false);
    mouse (onKey (60, 0.5f), true);
    ASSERT_EQ (midi().getLayerInstrument (2).getNumPlayingNotes(), 1);

    // The button is still down here, so no mouse release will reach the keyboard. The strip's
    // destruction has to let go of the notes, or they would sound on in the layers.
    strip.reset();

    EXPECT_EQ (midi().getLayerInstrument (2).getNumPlayingNotes(), 0);
    EXPECT_TRUE (manager().getLayer (1).getArpEngine().getHeldNotes().empty());
    // Ends the press for the window's mouse, whose button would otherwise still count as held.
    mouse ({}, false);
}

//==============================================================================
TEST_F (QBKeyboardMPEComponentTest, TheMappedRangeShowsEachLayersRunsOfKeysOnlyWhenSwitchedOn)
{
    mapSound (0, 48, 53);       // keys 48 to 52
    mapSound (2, 60, 61);       // key 60 alone
    mapSound (2, 64, 66);       // keys 64 and 65
    manager().updateKeysWithSoundAttached();

    // Calls the strip's own paint only, without its child components, so the wheels and keys do
    // not appear and a pixel that is not transparent belongs to a range bar.
    const auto paintStrip = [this]
    {
        return draw (strip->getWidth(), strip->getHeight(), [this] (juce::Graphics& g) { strip->paint (g); });
    };

    manager().setShowMappedRange (false);
    EXPECT_TRUE (boundsOf (paintStrip(), [] (juce::Colour c) { return ! c.isTransparent(); }).isEmpty());

    manager().setShowMappedRange (true);
    const auto image = paintStrip();
    auto& library = manager().getLibraryManager();

    // Rows of 6 pixels from y 4; each bar is the lower 40 % of its row: 7.6 to 10 for layer 1.
    const auto bar = strip->getMappedRangeBar (0, 48, 52);
    EXPECT_FLOAT_EQ (bar.getY(), 7.6f);
    EXPECT_FLOAT_EQ (bar.getHeight(), 2.4f);
    EXPECT_FLOAT_EQ (bar.getX(), 50.0f + keyboard().getRectangleForKey (48).getX());
    EXPECT_FLOAT_EQ (bar.getRight(), 50.0f + keyboard().getRectangleForKey (52).getRight());
    EXPECT_FLOAT_EQ (strip->getMappedRangeBar (2, 60, 60).getY(), 7.6f + 12.0f);

    // Bright in the middle of each run, fading to nothing at its ends.
    const auto middle = pixel (image, (int) bar.getCentreX(), 9);
    EXPECT_GT (middle.getAlpha(), 240);
    const auto layerColour = library.getPackColour (0);
    EXPECT_NEAR (middle.getRed(), layerColour.getRed(), 2);
    EXPECT_NEAR (middle.getGreen(), layerColour.getGreen(), 2);
    EXPECT_NEAR (middle.getBlue(), layerColour.getBlue(), 2);
    EXPECT_LT (pixel (image, (int) bar.getX() + 1, 9).getAlpha(), 40);
    EXPECT_TRUE (pixel (image, (int) bar.getCentreX(), 6).isTransparent()) << "above the bar";

    const auto run60 = strip->getMappedRangeBar (2, 60, 60);
    const auto run64 = strip->getMappedRangeBar (2, 64, 65);
    // A run of one or two keys leaves little room between its faded ends, so the limit is lower
    // than the 240 used for the five-key bar.
    EXPECT_GT (pixel (image, (int) run60.getCentreX(), 21).getAlpha(), 200);
    EXPECT_GT (pixel (image, (int) run64.getCentreX(), 21).getAlpha(), 200);
    EXPECT_LT (run60.getRight(), run64.getX()) << "keys 61 to 63 have no sound: two runs";
    EXPECT_TRUE (pixel (image, (int) (run60.getRight() + run64.getX()) / 2, 21).isTransparent());
    // The nine rows from y 10 to 18 lie between the end of layer 1's bars and the start of layer
    // 3's, and would contain a bar of layer 2 at 13.6 to 16.
    EXPECT_TRUE (boundsOf (image.getClippedImage ({ 0, 10, strip->getWidth(), 9 }),
                           [] (juce::Colour c) { return ! c.isTransparent(); }).isEmpty()) << "layer 2 has no sounds";
}

TEST_F (QBKeyboardMPEComponentTest, WhiteKeysLabelTheirCsAndBlackKeysAreThinWhiteLines)
{
    const auto image = snapshot (keyboard());
    const auto c3 = keyboard().getRectangleForKey (60).toNearestInt();
    const auto label = juce::Colour (0xff9fa1b7);

    const auto labelPixels = boundsOf (image, [&] (juce::Colour c) { return c == label; });
    EXPECT_FALSE (labelPixels.isEmpty());

    // "C3" from a quarter of the key down, reaching into the next key; nothing above it.
    const auto c3Label = boundsOf (image.getClippedImage (c3.withWidth (c3.getWidth() * 2)),
                                   [&] (juce::Colour c) { return c.getAlpha() > 0 && c.getRed() < 200; });
    // 0.267 of 75 is 20 after truncation, so the label may start at row 20 but not above it.
    EXPECT_GT (c3Label.getY(), (int) (75 * 0.267f) - 1);
    EXPECT_GT (c3Label.getRight(), c3.getWidth()) << "the label reaches into the next key";

    // The black key C#3: one white pixel column from 13.71 % of its length, 43.1 % long.
    const auto cSharp = keyboard().getRectangleForKey (61);
    const juce::Rectangle<int> line ((int) cSharp.getX(), 0, 2, 1);     // the line may straddle two columns
    // Adds the alpha of two neighbouring columns: a line one pixel wide at a fractional x is
    // shared between them, and the parts still add up to about 255.
    const auto alphaAt = [&] (int y)
    {
        return pixel (image, line.getX(), y).getAlpha() + pixel (image, line.getX() + 1, y).getAlpha();
    };

    // A black key is 52.5 long, so its line runs from about 7.2 to 29.8. Row 20 is inside it, rows
    // 5 and 35 are outside.
    EXPECT_NEAR (alphaAt (20), 255, 3);
    const auto left = pixel (image, line.getX(), 20), right = pixel (image, line.getX() + 1, 20);
    // The stronger of the two columns gives the truer colour, and its alpha is set to full so that
    // only the colour is compared.
    EXPECT_EQ ((left.getAlpha() >= right.getAlpha() ? left : right).withAlpha ((juce::uint8) 255), juce::Colours::white);
    EXPECT_EQ (alphaAt (5), 0) << "above 13.71 % of 52.5";
    EXPECT_EQ (alphaAt (35), 0) << "below 56.81 % of 52.5";
    EXPECT_TRUE (pixel (image, line.getX() + 3, 20).isTransparent()) << "one pixel wide";

    // The white keys have no fill: below the black keys an E key is empty.
    const auto e = keyboard().getRectangleForKey (64).toNearestInt();
    // The cut at 55 lies just below the black keys' end at 52.5. An E carries no label, so a pixel
    // found here would have to be a fill.
    EXPECT_TRUE (boundsOf (image.getClippedImage (e.withTrimmedTop (55)), [] (juce::Colour c) { return ! c.isTransparent(); }).isEmpty());
}

//==============================================================================
TEST_F (QBKeyboardMPEComponentTest, MidiPlayedOnTheAudioThreadAllocatesNothingAndReachesTheKeysLater)
{
    // The MIDI buffer and the audio buffer are made outside the counted code and used again for
    // each block, so that their memory is already there.
    juce::MidiBuffer midiIn;
    juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), 512);

    const auto block = [&] (int note, bool release)
    {
        // Each block plays one note on channel 2 with a bend at sample 10. Without `release` the
        // note stays held after the block.
        midiIn.clear();
        midiIn.addEvent (juce::MidiMessage::noteOn (2, note, (juce::uint8) 100), 0);
        midiIn.addEvent (juce::MidiMessage::pitchWheel (2, 9000), 10);

        if (release)
            midiIn.addEvent (juce::MidiMessage::noteOff (2, note, (juce::uint8) 0), 200);

        processor->processBlock (buffer, midiIn);
    };

    const auto onAudioThread = [] (const std::function<void()>& play)
    {
        // The thread is joined before the call returns, so the test may read what the lambda wrote
        // without further locking.
        std::thread audioThread (play);
        audioThread.join();
    };

    // The engine's own lists grow before the strip opens; the strip then hears its first notes
    // in the counted blocks.
    strip.reset();
    // One block runs as a warm-up while no strip exists, so growth inside the engine is not
    // charged to the strip.
    onAudioThread ([&] { block (60, true); });
    strip = std::make_unique<QBKeyboardMPEComponent> (manager());
    window.addAndMakeVisible (*strip);
    strip->setBounds (0, 0, 1014, 75);

    std::size_t allocations = 0;

    onAudioThread ([&]
    {
        // The counter starts inside the thread's function, after the thread has been created, and
        // is read before it goes out of scope.
        const ScopedAllocationCounter counter;

        // Notes run from 61 to 70 and begin again. The last pass, i = 49, plays 61 + 9 = 70
        // without a release, which leaves one note held.
        for (int i = 0; i < 50; ++i)
            block (61 + i % 10, i < 49);

        allocations = counter.count();
    });

    EXPECT_EQ (allocations, 0u);

    // The held note reaches the keyboard on the message thread: its circle appears there.
    const auto circles = keyboard().getNumChildComponents();
    // Runs the message loop for 150 ms, since the audio thread only leaves its changes for the
    // message thread to pick up. Just one circle is expected, as the 49 notes before it were
    // released.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    EXPECT_EQ (keyboard().getNumChildComponents(), circles + 1);

    // Note 70 gets its release at last, so nothing is left sounding when the fixture is torn down.
    onAudioThread ([&] { midiIn.clear(); midiIn.addEvent (juce::MidiMessage::noteOff (2, 70, (juce::uint8) 0), 0); processor->processBlock (buffer, midiIn); });
}
} // namespace
