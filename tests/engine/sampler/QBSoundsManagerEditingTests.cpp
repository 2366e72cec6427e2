// Editing the sounds of a list: playback settings, key and velocity ranges, moving sounds.

#include "engine/sampler/QBSoundsManager.h"

#include "engine/sampler/SoundsManagerTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace soundslisttest;

namespace
{

// Adds builders for files and sounds to the shared list fixture. The tests load sounds through the
// list, edit them through its setters, and read the outcome from the returned sound pointers and
// from the recorder, which collects the notifications. A pointer from a load is not used again
// after clearSounds().
class SoundsEditingTest : public SoundsListTest
{
protected:
    /** A sound over its own two-second file, selected alone. */
    QBSamplerSound* soundFor (const juce::String& name, int keyLow = 60, int keyHigh = 61)
    {
        auto settings = settingsFor ({ wav (name) });
        settings.keyRangeLow = keyLow;
        settings.keyRangeHigh = keyHigh;
        // The mapped note and the root both start on the low key, so a test can compare the root's
        // shift with the shift of the key range.
        settings.mappedNote = keyLow;
        settings.rootNote = keyLow;
        return list().loadSoundFromFile (settings, 0, 0, false, false, false);
    }

    /** A mono WAV at 1 kHz lasting `seconds`: long samples stay small on disk. */
    juce::File longWav (const juce::String& name, double seconds)
    {
        const auto file = folder / name;
        juce::WavAudioFormat format;
        // The writer takes over the released stream and finishes the file when it goes out of
        // scope, so the WAV is complete by the time the caller loads it.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (file.createOutputStream().release(), 1000.0, 1, 16, {}, 0));
        // At 1000 frames a second, 60 seconds make 60000 frames, about 120 kB of 16-bit mono.
        juce::AudioBuffer<float> data (1, juce::roundToInt (seconds * 1000.0));
        data.clear();
        writer->writeFromAudioSampleBuffer (data, 0, data.getNumSamples());
        return file;
    }
};

// One edit in three steps: prepare sets fields directly on the sound, edit goes through the
// manager and its rules, and check only reads. An empty prepare means the sound is used as loaded.
struct EditCase
{
    const char* name;
    std::function<void (QBSamplerSound&)> prepare;
    std::function<void (QBSoundsManager&)> edit;
    std::function<void (const QBSamplerSound&)> check;
};

} // namespace

//==============================================================================
TEST_F (SoundsEditingTest, EditsKeepTheirClamps)
{
    // Velocity ends stay at least 10 apart: with the high at 127, a low of 118 is refused and 117
    // is taken. The two fades may add up to 1 at most, and the one being set wins: a fade-in of
    // 0.7 cuts a fade-out of 0.5 to 0.3, while 0.5 against 0.2 changes nothing. A velocity high
    // above 127, a cross-fade or a speed factor out of range is clamped, but a tempo of 0 is
    // ignored, so 95 stays.
    const EditCase cases[] {
        { "velocity low at high - 9 changes nothing", {},
          [] (QBSoundsManager& m) { m.setMappedVelocityMin (127 - 9); },
          [] (const QBSamplerSound& s) { EXPECT_EQ (s.getVelocityRangeLow(), 0); } },
        { "velocity low at high - 10 is taken", {},
          [] (QBSoundsManager& m) { m.setMappedVelocityMin (127 - 10); },
          [] (const QBSamplerSound& s) { EXPECT_EQ (s.getVelocityRangeLow(), 117); EXPECT_EQ (s.getVelocityRangeHigh(), 127); } },
        { "velocity high of 200 stops at 127", [] (QBSamplerSound& s) { s.setVelocityRange (0, 100); },
          [] (QBSoundsManager& m) { m.setMappedVelocityMax (200); },
          [] (const QBSamplerSound& s) { EXPECT_EQ (s.getVelocityRangeHigh(), 127); EXPECT_EQ (s.getVelocityRangeLow(), 0); } },
        { "velocity high too close to the low changes nothing", [] (QBSamplerSound& s) { s.setVelocityRange (0, 100); },
          [] (QBSoundsManager& m) { m.setMappedVelocityMax (9); m.setMappedVelocityMax (-4); },
          [] (const QBSamplerSound& s) { EXPECT_EQ (s.getVelocityRangeHigh(), 100); } },
        { "fade-in pushes the fade-out back", [] (QBSamplerSound& s) { s.fadeOut = 0.5f; },
          [] (QBSoundsManager& m) { m.setFadeIn (0.7f); },
          [] (const QBSamplerSound& s) { EXPECT_FLOAT_EQ (s.fadeIn.load(), 0.7f); EXPECT_FLOAT_EQ (s.fadeOut.load(), 0.3f); } },
        { "fade-out pushes the fade-in back", [] (QBSamplerSound& s) { s.fadeIn = 0.5f; },
          [] (QBSoundsManager& m) { m.setFadeOut (0.6f); },
          [] (const QBSamplerSound& s) { EXPECT_FLOAT_EQ (s.fadeOut.load(), 0.6f); EXPECT_FLOAT_EQ (s.fadeIn.load(), 0.4f); } },
        { "fades that fit stay", [] (QBSamplerSound& s) { s.fadeOut = 0.2f; },
          [] (QBSoundsManager& m) { m.setFadeIn (0.5f); },
          [] (const QBSamplerSound& s) { EXPECT_FLOAT_EQ (s.fadeOut.load(), 0.2f); } },
        { "cross-fade stops at half", {},
          [] (QBSoundsManager& m) { m.setLoopCrossfade (0.8f); },
          [] (const QBSamplerSound& s) { EXPECT_EQ (s.loopCrossfade.load(), 0.5f); } },
        { "cross-fade starts at 0", {},
          [] (QBSoundsManager& m) { m.setLoopCrossfade (-0.2f); },
          [] (const QBSamplerSound& s) { EXPECT_EQ (s.loopCrossfade.load(), 0.0f); } },
        { "speed factor stops at 4", {},
          [] (QBSoundsManager& m) { m.setSoundSpeedFactor (8.0); },
          [] (const QBSamplerSound& s) { EXPECT_EQ (s.speedFactor.load(), 4.0); } },
        { "speed factor starts at a quarter", {},
          [] (QBSoundsManager& m) { m.setSoundSpeedFactor (0.1); },
          [] (const QBSamplerSound& s) { EXPECT_EQ (s.speedFactor.load(), 0.25); } },
        { "the tempo goes to the selected sample layer", {},
          [] (QBSoundsManager& m) { m.setSoundBPM (95); m.setSoundBPM (0); },
          [] (const QBSamplerSound& s) { EXPECT_EQ (s.getSampleLayer (0).getTempo(), 95); } },
        { "repitching for a short sample", [] (QBSamplerSound& s) { s.repitchMode = 0; },
          [] (QBSoundsManager& m) { m.setSoundRepitchMode (1); },
          [] (const QBSamplerSound& s) { EXPECT_EQ (s.repitchMode.load(), 1); } },
        { "plain fields", {},
          [] (QBSoundsManager& m) { m.setSoundVolume (70); m.setSoundPan (-0.5f); m.setSoundTune (-3); m.setSoundRootNote (48);
                                    // The root note of 48 lies outside the sound's key range of 60
                                    // to 61 and is still taken: the setter does not tie the root
                                    // to the range.
                                    m.setLoopActive (true); m.setPingPongActive (true); m.setReverseActive (true);
                                    m.setSoundFormantMode (1); m.setSoundTempoSync (true); m.setZoomLeft (0.2f); m.setZoomRight (0.6f); },
          [] (const QBSamplerSound& s) { EXPECT_EQ (s.volume.load(), 70); EXPECT_EQ (s.pan.load(), -0.5f); EXPECT_EQ (s.tune.load(), -3);
                                         EXPECT_EQ (s.getRootNote(), 48); EXPECT_TRUE (s.loop.load()); EXPECT_TRUE (s.pingPong.load());
                                         EXPECT_TRUE (s.reverse.load()); EXPECT_EQ (s.formantMode.load(), 1); EXPECT_TRUE (s.tempoSync.load());
                                         EXPECT_EQ (s.zoomLeft.load(), 0.2f); EXPECT_EQ (s.zoomRight.load(), 0.6f); } },
        { "positions through the sound's rules", {},
          [] (QBSoundsManager& m) { m.setStartSoundPosition (0.2f); m.setEndSoundPosition (0.8f);
                                    // Start and end are set first because they bound the loop:
                                    // with 0.2 and 0.8 in place, a loop start of 0.1 is raised to
                                    // 0.2 and a loop end of 0.9 is lowered to 0.8.
                                    m.setStartLoopPosition (0.1f); m.setEndLoopPosition (0.9f); },
          [] (const QBSamplerSound& s) { EXPECT_EQ (s.getStartPosition(), 0.2f); EXPECT_EQ (s.getEndPosition(), 0.8f);
                                         EXPECT_EQ (s.getLoopStart(), 0.2f); EXPECT_EQ (s.getLoopEnd(), 0.8f); } },
        // Eight beats at 120 beats per minute: half of the sample is beat 4.
        { "a relative loop point under loop position sync becomes whole beats", [] (QBSamplerSound& s) { s.setLoopPositionSync (true); },
          [] (QBSoundsManager& m) { m.setStartLoopPositionRel (0.5f); m.setEndLoopPositionRel (0.8f); },
          [] (const QBSamplerSound& s) { EXPECT_FLOAT_EQ (s.getLoopStart(), 0.04f); EXPECT_FLOAT_EQ (s.getLoopEnd(), 0.06f); } },
        { "a relative loop point without sync stays a fraction", {},
          [] (QBSoundsManager& m) { m.setStartLoopPositionRel (0.5f); },
          [] (const QBSamplerSound& s) { EXPECT_EQ (s.getLoopStart(), 0.5f); } },
        { "reset keeps the mapping", [] (QBSamplerSound& s) { s.volume = 20; s.tune = 5; s.fadeIn = 0.3f; s.loop = true; s.reverse = true;
                                                             // Fields on both sides of the rule are moved off
                                                             // their usual values: playback fields must return,
                                                             // while the key range, velocity range and zoom must
                                                             // survive. The mode goes back to 0 here, although a
                                                             // fresh QBSoundSettings starts with 1.
                                                             s.speedFactor = 2.0; s.repitchMode = 1; s.setStartPosition (0.3f);
                                                             s.setVelocityRange (20, 90); s.zoomLeft = 0.4f; },
          [] (QBSoundsManager& m) { m.resetSoundToDefault(); },
          [] (const QBSamplerSound& s) { EXPECT_EQ (s.volume.load(), 100); EXPECT_EQ (s.tune.load(), 0); EXPECT_EQ (s.fadeIn.load(), 0.0f);
                                         EXPECT_FALSE (s.loop.load()); EXPECT_FALSE (s.reverse.load()); EXPECT_EQ (s.speedFactor.load(), 1.0);
                                         EXPECT_EQ (s.repitchMode.load(), 0); EXPECT_EQ (s.getStartPosition(), 0.0f);
                                         EXPECT_EQ (s.getVelocityRangeLow(), 20); EXPECT_EQ (s.getKeyRangeLow(), 60);
                                         EXPECT_EQ (s.zoomLeft.load(), 0.4f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new sound for each case keeps values left by the previous one from hiding a failure.
        // The load also leaves that sound selected, which the setters rely on.
        list().clearSounds();
        // Twice the two-second length gives the eight beats that the relative loop case counts on.
        // A position of 0.5 is beat 4, held as 0.04; 0.8 would be beat 6.4, becomes beat 6 and is
        // held as 0.06. Changing the length changes those expected values.
        auto settings = settingsFor ({ wav ("eight beats.wav", 2 * twoSeconds) });
        settings.keyRangeLow = 60;
        settings.keyRangeHigh = 61;
        auto* sound = list().loadSoundFromFile (settings, 0, 0, false, false, false);
        ASSERT_NE (sound, nullptr);

        // Calling an empty std::function throws, so cases without a preparation skip this step.
        if (c.prepare)
            c.prepare (*sound);

        c.edit (list());
        c.check (*sound);
    }
}

TEST_F (SoundsEditingTest, RepitchingStaysOffForSamplesOverAMinute)
{
    // One layer sits exactly at the limit and the other a second above it: a single layer that is
    // too long is enough to keep repitching off for the whole sound.
    auto settings = settingsFor ({ longWav ("short.wav", 60.0), longWav ("long.wav", 61.0) });
    auto* twoLayers = list().loadSoundFromFile (settings, 0, 0, false, false, false);
    // Exactly 60 seconds is still allowed, which pins the limit as inclusive.
    auto* oneMinute = list().loadSoundFromFile (settingsFor ({ longWav ("minute.wav", 60.0) }), 0, 0, false, false, false);
    ASSERT_NE (twoLayers, nullptr);
    ASSERT_NE (oneMinute, nullptr);

    EXPECT_EQ (twoLayers->repitchMode.load(), 0) << "the stored mode 1 is refused when loading";
    EXPECT_EQ (oneMinute->repitchMode.load(), 1);

    // Loading selects only the new sound, so the edit needs the group switch to be offered to
    // twoLayers as well.
    list().setApplyToGroup (true);
    // Mode 0 goes first so that the final 1 on oneMinute comes from the setter and is not left
    // over from loading.
    list().setSoundRepitchMode (0);
    list().setSoundRepitchMode (1);

    EXPECT_EQ (twoLayers->repitchMode.load(), 0);
    EXPECT_EQ (oneMinute->repitchMode.load(), 1);
}

TEST_F (SoundsEditingTest, EditsReachTheSelectionOrTheWholeListAndAlwaysNotify)
{
    auto* a = soundFor ("a.wav");
    auto* b = soundFor ("b.wav");
    list().unSelectAllSounds();

    list().setSoundVolume (50);
    EXPECT_EQ (a->volume.load(), 100);
    EXPECT_EQ (recorder.settingsChanges.size(), 1u) << "sent even with nothing edited";

    list().setSelectSound (b, false);
    list().setSoundVolume (40);
    EXPECT_EQ (a->volume.load(), 100);
    EXPECT_EQ (b->volume.load(), 40);
    EXPECT_EQ (recorder.settingsChanges.back(), b);

    // With the selection empty again, the volume of 30 further down can reach both sounds only
    // through applyToGroup.
    list().unSelectAllSounds();
    list().setApplyToGroup (true);
    list().setApplyToGroup (true);
    EXPECT_EQ (recorder.applyToGroup, std::vector<bool> { true }) << "the same value sends nothing";

    list().setSoundVolume (30);
    EXPECT_EQ (a->volume.load(), 30);
    EXPECT_EQ (b->volume.load(), 30);

    // The key ranges need a selection, whatever applyToGroup says.
    list().setSoundRangeMin (50);
    // A low of 50 would be valid below the high key of 61, so it is the missing selection that
    // keeps 60 in place.
    EXPECT_EQ (a->getKeyRangeLow(), 60);
    EXPECT_TRUE (recorder.rangeChanges.empty());

    // No notification for the speed factor; none at all on an empty list.
    const auto changesBefore = recorder.settingsChanges.size();
    list().setSoundSpeedFactor (2.0);
    EXPECT_EQ (recorder.settingsChanges.size(), changesBefore);

    // The sounds behind a and b leave the list here, so the remaining checks compare only the
    // number of notifications.
    list().clearSounds();
    list().setSoundVolume (20);
    list().setMappedVelocityMin (10);
    list().startMovingSounds();
    EXPECT_EQ (recorder.settingsChanges.size(), changesBefore);

    list().setSelectNoteFromMidiActive (true);
    EXPECT_EQ (recorder.settingsChanges.size(), changesBefore + 1) << "list settings work on an empty list";
    list().setSelectNoteFromMidiActive (true);
    EXPECT_EQ (recorder.settingsChanges.size(), changesBefore + 1);
}

TEST_F (SoundsEditingTest, KeyRangeEndsMoveForEverySelectedSound)
{
    auto* a = soundFor ("a.wav", 40, 50);
    auto* b = soundFor ("b.wav", 55, 70);
    list().unSelectAllSounds();
    // Passing true adds to the selection, so the range calls below act on both sounds.
    list().setSelectSound (a, true);
    list().setSelectSound (b, true);

    // The sound b opens downwards from 55 to 52. For a, which ends at 50, the same low would lie
    // above its high, so it keeps 40, yet it is still reported.
    list().setSoundRangeMin (52);

    EXPECT_EQ (a->getKeyRangeLow(), 40) << "at or above its high: unchanged";
    EXPECT_EQ (b->getKeyRangeLow(), 52);
    EXPECT_EQ (recorder.rangeChanges, (std::vector<QBSamplerSound*> { a, b })) << "still one call per sound";

    // The same value raises the high of a from 50 and lowers that of b from 70: the call sets the
    // end outright and does not only widen or only narrow a range.
    list().setSoundRangeMax (60);
    EXPECT_EQ (a->getKeyRangeHigh(), 60);
    EXPECT_EQ (b->getKeyRangeHigh(), 60);
    EXPECT_EQ (b->getKeyRangeLow(), 52);

    list().setSelectSound (a, false);
    list().setMappedNoteRangeForSelectedSound (10, 5);
    EXPECT_EQ (a->getKeyRangeLow(), 40) << "a range under one key is ignored by the sound";
    list().setMappedNoteRangeForSelectedSound (10, 20);
    // An accepted range also moves the mapped note, from 40 to the new low key of 10.
    EXPECT_EQ (a->getKeyRangeLow(), 10);
    EXPECT_EQ (a->getKeyRangeHigh(), 20);
    EXPECT_EQ (a->getMappedNote(), 10);
}

TEST_F (SoundsEditingTest, MovedSoundsStayOnTheKeyboardAndInTheVelocityRange)
{
    struct Range
    {
        int keyLow, keyHigh, velocityLow, velocityHigh;
    };

    struct MoveCase
    {
        const char* name;
        Range first, second;
        // Shifts are subtracted: a keyShift of -5 takes key 60 up to 65, and a velocityShift of 10
        // lowers velocities.
        int keyShift, velocityShift;
        Range expectedFirst, expectedSecond;
    };

    // The selected sounds move as one block, so the one nearest a limit holds back the others and
    // their spacing stays. In the third case a sound already rests on key 0, so neither goes down,
    // yet both velocity ranges still rise by 10. In the last, a move down by 10 stops after 5
    // because the lower range starts at 5, and the other goes from 20 to 15. Two ranges that
    // together fill 0 to 127 have no room to move.
    const MoveCase cases[] {
        { "up by five keys",            { 60, 70, 0, 127 }, { 70, 80, 0, 127 }, -5, 0,  { 65, 75, 0, 127 }, { 75, 85, 0, 127 } },
        { "down by five keys",          { 60, 70, 0, 127 }, { 70, 80, 0, 127 }, 5, 0,   { 55, 65, 0, 127 }, { 65, 75, 0, 127 } },
        { "not below the lowest key",   { 0, 5, 10, 50 },   { 10, 20, 10, 50 }, 5, -10, { 0, 5, 20, 60 },   { 10, 20, 20, 60 } },
        { "not above the highest key",  { 100, 110, 0, 127 }, { 120, 127, 0, 127 }, -5, 0, { 100, 110, 0, 127 }, { 120, 127, 0, 127 } },
        { "a full velocity block stays", { 60, 61, 0, 63 }, { 61, 62, 64, 127 }, 0, -10, { 60, 61, 0, 63 }, { 61, 62, 64, 127 } },
        { "velocities rest on 0",       { 60, 61, 5, 40 },  { 61, 62, 20, 60 }, 0, 10,  { 60, 61, 0, 35 },  { 61, 62, 15, 55 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        list().clearSounds();

        std::vector<QBSamplerSound*> moved;

        for (const auto& r : { c.first, c.second })
        {
            auto* sound = soundFor ("s" + juce::String ((int) moved.size()) + ".wav", r.keyLow, r.keyHigh);
            // The velocity range is set on the sound itself, since soundFor takes only keys.
            sound->setVelocityRange (r.velocityLow, r.velocityHigh);
            moved.push_back (sound);
        }

        // The last load left its sound selected; clearing first makes the selection exactly the
        // two sounds of the case.
        list().unSelectAllSounds();

        for (auto* sound : moved)
            list().setSelectSound (sound, true);

        // The root is read before the move because the expected ranges hold only keys and
        // velocities.
        const auto rootBefore = moved[0]->getRootNote();
        list().startMovingSounds();
        list().moveSounds (c.keyShift, c.velocityShift);

        const Range expected[] { c.expectedFirst, c.expectedSecond };

        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ (moved[i]->getKeyRangeLow(), expected[i].keyLow) << i;
            EXPECT_EQ (moved[i]->getKeyRangeHigh(), expected[i].keyHigh) << i;
            EXPECT_EQ (moved[i]->getVelocityRangeLow(), expected[i].velocityLow) << i;
            EXPECT_EQ (moved[i]->getVelocityRangeHigh(), expected[i].velocityHigh) << i;
        }

        // The root must shift by as much as the low key really moved, not by the requested shift:
        // 5 in the first case, 0 where the block is held at the edge of the keyboard.
        EXPECT_EQ (moved[0]->getRootNote() - rootBefore, expected[0].keyLow - c.first.keyLow) << "the root follows the keys";
    }
}

TEST_F (SoundsEditingTest, TheKeyboardFollowsMovedSoundsAndKeepsItsWidth)
{
    auto* sound = soundFor ("a.wav", 80, 86);
    // The starting window is a precondition: its top is already the sound's highest key, so a move
    // upwards has to push it. From 39 to 86 is a distance of 47.
    ASSERT_EQ (engine().getKeyboardRangeMin(), 39);
    ASSERT_EQ (engine().getKeyboardRangeMax(), 86);

    // Keys 80 to 86 become 85 to 91. The window's top follows to 91 and its bottom to 44, which
    // keeps the distance of 47.
    list().moveSounds (-5, 0);

    EXPECT_EQ (sound->getKeyRangeHigh(), 91);
    EXPECT_EQ (engine().getKeyboardRangeMax(), 91);
    EXPECT_EQ (engine().getKeyboardRangeMin(), 91 - 47);
    // The move reports the sound twice, as the selection and as a changed range.
    EXPECT_EQ (recorder.selections.back(), sound);
    EXPECT_EQ (recorder.rangeChanges.back(), sound);
}
