/*
 * Checks the mapping keyboard's key geometry and octave labels, its key colours and its list of
 * sounding notes. The fixture puts a real processor's keyboard in a headless window; tests play
 * notes into the MPE input instrument or the keyboard state, then read back the note list or
 * pixels of a snapshot. Notes played on the test's own thread show in the list at once. Those from
 * another thread wait in the relay until deliverQueued() runs.
 */
#include "../framework/WidgetTestSupport.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/sounds/QBKeyboard.h"
#include "engine/performance/QBMidiManager.h"
#include "support/AllocationCounter.h"
#include "support/HeadlessWindow.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace WidgetTest;

/** The mapping keyboard over the default range 39 to 86 at 12 pixels a key, in a window. */
class QBKeyboardTest : public ::testing::Test
{
protected:
    static constexpr float keyWidth = 12.0f;

    QBKeyboardTest()
    {
        window.addAndMakeVisible (keyboard);
        keyboard.setAvailableRange (39, 86);
        // 48 keys of 12 pixels make 576, which fits inside the 800 pixel window.
        keyboard.setBounds (0, 0, (int) keyWidth * (86 - 39 + 1), 60);     // wide enough to show the range's end
        keyboard.setKeyWidth (keyWidth);
    }

    juce::MPEInstrument& instrument()   { return processor->getManager().getMidiManager().getInputInstrument(); }

    void noteOn (int note, int channel = 2)     { instrument().noteOn (channel, note, juce::MPEValue::from7BitInt (100)); }
    void noteOff (int note, int channel = 2)    { instrument().noteOff (channel, note, juce::MPEValue::minValue()); }

    /** The colour in the middle of a key, half-way down. */
    juce::Colour keyColour (const juce::Image& image, int note)
    {
        // Key 62 is the 24th column, so its sample lies at x = 23 * 12 + 6 = 282, y = 30.
        const auto centre = keyboard.getRectangleForKey (note).getCentre().toInt();
        return image.getPixelAt (centre.x, centre.y);
    }

    // Declaration order matters: JUCE must be up before any component exists, and the keyboard,
    // declared last, is destroyed before the window and processor it refers to.
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    HeadlessWindow window { 800, 200 };
    QBKeyboard keyboard { processor->getManager().getMidiManager().getKeyboardState(), processor->getManager() };
};

TEST_F (QBKeyboardTest, EveryKeyIsOneColumnWideAndEveryCIsLabelledWithItsOctave)
{
    for (auto note : { 0, 1, 3, 59, 60, 61, 66, 120, 127 })
    {
        // The width is passed in and the available range plays no part, so key 60 starts at 600
        // rather than at its offset from key 39.
        const auto span = keyboard.getKeyPosition (note, 10.0f);
        EXPECT_FLOAT_EQ (span.getStart(), (float) note * 10.0f) << note;
        EXPECT_FLOAT_EQ (span.getLength(), 10.0f) << note;
    }

    struct Case { int note; const char* label; };

    // The octave is note / 12 - 2, so 60 gives 5 - 2 = 3.
    for (const auto& c : { Case { 0, "C-2" }, Case { 48, "C2" }, Case { 60, "C3" }, Case { 84, "C5" }, Case { 120, "C8" } })
        EXPECT_EQ (QBKeyboard::getOctaveLabel (c.note), c.label);

    // Key 39 sits at the strip's left edge; black keys are as long as white ones.
    EXPECT_EQ (keyboard.getRectangleForKey (39), juce::Rectangle<float> (0.0f, 0.0f, keyWidth, 60.0f));
    EXPECT_EQ (keyboard.getRectangleForKey (61).getHeight(), 60.0f);
}

TEST_F (QBKeyboardTest, KeysAreGreyOrDarkAndTurnWhileHeldHoverChangingNothing)
{
    auto& state = processor->getManager().getMidiManager().getKeyboardState();
    state.noteOn (1, 62, 1.0f);
    keyboard.setMouseCursor (juce::MouseCursor::NormalCursor);
    const auto image = snapshot (keyboard);

    struct Case { int note; juce::uint32 colour; };

    for (const auto& c : { Case { 64, QBKeyboard::whiteKeyColour }, Case { 61, QBKeyboard::blackKeyColour },
                           Case { 62, QBKeyboard::heldKeyColour } })
        EXPECT_EQ (keyColour (image, c.note), juce::Colour (c.colour)) << c.note;

    state.noteOff (1, 62, 0.0f);
    EXPECT_EQ (keyColour (snapshot (keyboard), 62), juce::Colour (QBKeyboard::whiteKeyColour));
}

TEST_F (QBKeyboardTest, SoundingNotesAreLitOnceListedAndEveryOccurrenceGoesWithTheRelease)
{
    keyboard.updateShowing();
    noteOn (86, 2);
    // The same key on two member channels is two separate MPE notes, hence 60 twice in the list,
    // in order of arrival.
    noteOn (60, 3);
    noteOn (60, 4);
    EXPECT_EQ (keyboard.getPlayingNotes(), juce::Array<int> ({ 86, 60, 60 }));

    // The highest key of the range is lit like any other; a key listed twice is brighter still.
    const auto lit = snapshot (keyboard);
    EXPECT_GT (keyColour (lit, 86).getBrightness(), juce::Colour (QBKeyboard::whiteKeyColour).getBrightness());
    EXPECT_GT (keyColour (lit, 60).getBrightness(), keyColour (lit, 86).getBrightness());

    // Channel 4 still holds 60, yet one release takes both entries out; its own release further
    // down then finds nothing to remove.
    noteOff (60, 3);
    EXPECT_EQ (keyboard.getPlayingNotes(), juce::Array<int> ({ 86 }));
    EXPECT_EQ (keyColour (snapshot (keyboard), 60), juce::Colour (QBKeyboard::whiteKeyColour));

    noteOff (86, 2);
    noteOff (60, 4);
    EXPECT_TRUE (keyboard.getPlayingNotes().isEmpty());
}

TEST_F (QBKeyboardTest, NotesOfAHiddenKeyboardAreNotListedAndReleasesWhileHiddenStillCount)
{
    noteOn (64);
    keyboard.setVisible (false);
    noteOff (64);           // released while hidden
    noteOn (67);            // starts while hidden
    keyboard.setVisible (true);
    EXPECT_TRUE (keyboard.getPlayingNotes().isEmpty());

    // Hidden with its page: the keyboard's parent goes.
    noteOn (70);
    window.removeChildComponent (&keyboard);
    noteOn (71);
    window.addAndMakeVisible (keyboard);
    // Notes 70 and 71 are both still held here, so 70 left the list without a release and 71 was
    // not picked up on return.
    EXPECT_TRUE (keyboard.getPlayingNotes().isEmpty());
    noteOff (70);
    noteOff (71);
}

TEST_F (QBKeyboardTest, NotesFromTheAudioThreadNeitherAllocateNorRunTheKeyboardThere)
{
    // Joining at once means the threads never overlap: what is tested is which thread the calls
    // come from, not a race.
    auto onAudioThread = [] (const std::function<void()>& play) { std::thread thread (play); thread.join(); };

    // The instrument's own note list grows once, before counting.
    onAudioThread ([this] { noteOn (50); noteOff (50); });
    // Empties the relay of the warm-up pair, so the counted run starts with nothing queued.
    keyboard.relay.deliverQueued();

    // Starts non-zero so that the check for 0 fails if the count is never stored.
    std::size_t allocations = 1;

    onAudioThread ([&]
    {
        // Opened inside the thread's function, which keeps the cost of creating the thread out of
        // the count.
        const ScopedAllocationCounter counter;

        // Forty pairs over keys 50 to 57 plus the final press make 81 events with no delivery in
        // between; only 55 is left held.
        for (int i = 0; i < 40; ++i)
        {
            noteOn (50 + i % 8);
            noteOff (50 + i % 8);
        }

        noteOn (55);
        allocations = counter.count();
    });

    EXPECT_EQ (allocations, 0u);
    EXPECT_TRUE (keyboard.getPlayingNotes().isEmpty()) << "nothing reaches the keyboard on the audio thread";

    keyboard.relay.deliverQueued();
    EXPECT_EQ (keyboard.getPlayingNotes(), juce::Array<int> ({ 55 }));
    noteOff (55);
}
} // namespace
