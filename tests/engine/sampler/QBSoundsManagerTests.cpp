/*
 * Exercises a sampler's sound list through its public calls: loading, layering, selecting,
 * duplicating and removing sounds, and the background jobs of a list being destroyed. The list
 * tests run on a shared fixture whose helpers write WAV files, play notes and answer queued
 * popups, while a recorder logs the announcements the list sends. Loads and removals act at once,
 * but deleting selected sounds only queues a question, and the answer is delivered by a separate
 * call. Recorder entries and list contents build up within a test, so several checks compare
 * against a count taken just before the step.
 */
#include "engine/sampler/QBSoundsManager.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/qbr/ThreadPool.h"
#include "editor/framework/QBPopupController.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/SamplerTestSupport.h"
#include "engine/sampler/SoundsManagerTestSupport.h"
#include "engine/sampler/streaming/CompressedTestFiles.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"
#include "support/TestProcessor.h"
#include "support/TestVoices.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace soundslisttest;

//==============================================================================
TEST_F (SoundsListTest, AMissingFileBuildsNoSoundAndIsReportedOnce)
{
    const auto a = wav ("a.wav");
    const auto missing = folder / "missing.wav";
    const auto c = wav ("c.wav");

    // The three files are the sample layers of one sound, so one unreadable layer refuses the
    // whole sound instead of building it from the two good ones. The last argument asks for the
    // result to be announced.
    auto* built = list().loadSoundFromFile (settingsFor ({ a, missing, c }), 0, 0, false, false, true);

    EXPECT_EQ (built, nullptr);
    EXPECT_EQ (list().getNumSounds(), 0);

    const auto& popups = popupMessages();
    ASSERT_EQ (popups.size(), 1u);
    EXPECT_EQ (popups[0]->getType(), QBPopupType::samplesMissing);
    EXPECT_EQ (popups[0]->getContent().listText, missing.getFullPathName());

    // A failed load is still announced, once, with a null sound, so a listener waiting for the
    // load to end hears about it.
    EXPECT_EQ (recorder.allLoaded, std::vector<QBSamplerSound*> { nullptr });
    // a.wav and c.wav can be opened, so their pool users must be given back when the middle file
    // makes the load fail; a count above 0 here would be a leaked use.
    EXPECT_EQ (pool().getNumUsers (QBSampleLocation::fromFile (a).getFileId()), 0) << "the opened files go back";
    EXPECT_EQ (pool().getNumUsers (QBSampleLocation::fromFile (c).getFileId()), 0);

    // Without notify, nothing is announced.
    list().loadSoundFromFile (settingsFor ({ missing }), 0, 0, false, false, false);
    EXPECT_EQ (recorder.allLoaded.size(), 1u);
}

// Each format is tried twice: intact, which must load and play, and with a stated length ten times
// too long, which must be refused. The intact pass shows that a refusal comes from the length and
// not from the format.
TEST_F (SoundsListTest, ACompressedFilePromisingMoreFramesThanItHoldsIsReportedLikeAMissingOne)
{
    using namespace streamingtest;

    for (const auto format : { Compressed::flac, Compressed::ogg, Compressed::mp3 })
    {
        SCOPED_TRACE (extensionOf (format));
        const auto bytes = compressedFileBytes (format);

        const auto whole = folder / (juce::String ("whole") + extensionOf (format));
        ASSERT_TRUE (whole.replaceWithData (bytes.getData(), bytes.getSize()));
        auto* sound = list().loadSoundFromFile (settingsFor ({ whole }), 0, 0, false, false, true);
        ASSERT_NE (sound, nullptr);
        playNote (60);
        EXPECT_TRUE (voicePlays (sound));

        const auto damaged = folder / (juce::String ("tenfold") + extensionOf (format));
        const auto tenfold = withTenfoldLength (format, bytes);
        ASSERT_TRUE (damaged.replaceWithData (tenfold.getData(), tenfold.getSize()));
        // The list keeps the intact sound of each earlier round, so the count is 1, 2 and then 3
        // here. The refused load is compared with this value, not with zero.
        const auto numSounds = list().getNumSounds();

        EXPECT_EQ (list().loadSoundFromFile (settingsFor ({ damaged }), 0, 0, false, false, true), nullptr);
        EXPECT_EQ (list().getNumSounds(), numSounds);
        ASSERT_EQ (popupMessages().size(), 1u);
        EXPECT_EQ (popupMessages()[0]->getType(), QBPopupType::samplesMissing);
        EXPECT_EQ (popupMessages()[0]->getContent().listText, damaged.getFullPathName());
        // Answering takes the message out of the queue. Without this the next format would still
        // meet the old report, and the checks for one message with one path would not hold.
        answerPopup (QBPopupController::resultOk);
    }
}

// The sound is loaded with values inside and outside the allowed ranges, after another sound
// already holds the selection. This shows in one pass which settings are copied, which are
// limited, and how the selection moves.
TEST_F (SoundsListTest, ALoadedSoundTakesItsSettingsAndBecomesTheSelection)
{
    auto settings = settingsFor ({ wav ("a.wav"), wav ("b.wav") });
    settings.keyRangeLow = 40;
    settings.keyRangeHigh = 50;
    settings.mappedNote = 40;
    settings.rootNote = 45;
    settings.velocityRangeLow = 10;
    settings.velocityRangeHigh = 90;
    settings.volume = 80;
    // Both this and the speed factor below lie above their limits on purpose: 0.9 comes back as
    // 0.5 and 9.0 as 4.0, while the other settings checked come back unchanged.
    settings.loopCrossfade = 0.9f;
    settings.speedFactor = 9.0;

    // Loaded without notify, so it leaves no entry in the recorder's allLoaded, and the check
    // below can expect exactly one sound there.
    auto* first = list().loadSoundFromFile (settingsFor ({ wav ("c.wav") }), 0, 0, false, false, false);
    auto* sound = list().loadSoundFromFile (settings, 2, 0, false, true, true);
    ASSERT_NE (sound, nullptr);

    EXPECT_EQ (list().getNumSounds(), 2);
    EXPECT_EQ (list().getSelectedSound(), sound);
    // The list's selected sound and the flag in each sound are separate state; both have to change
    // together, and the earlier sound must lose its flag.
    EXPECT_TRUE (sound->selected.load());
    EXPECT_FALSE (first->selected.load());
    EXPECT_EQ (recorder.selections.back(), sound);
    EXPECT_EQ (recorder.allLoaded, std::vector<QBSamplerSound*> { sound });

    EXPECT_EQ (sound->getKeyRangeLow(), 40);
    EXPECT_EQ (sound->getKeyRangeHigh(), 50);
    EXPECT_EQ (sound->getRootNote(), 45);
    EXPECT_EQ (sound->getVelocityRangeLow(), 10);
    EXPECT_EQ (sound->getVelocityRangeHigh(), 90);
    EXPECT_EQ (sound->volume.load(), 80);
    EXPECT_EQ (sound->loopCrossfade.load(), 0.5f);
    EXPECT_EQ (sound->speedFactor.load(), 4.0);
    // The second argument of the load call, 2, ends up as the sound's sample layer order; it is
    // not part of the settings.
    EXPECT_EQ (sound->getSampleLayerOrder(), 2);
    EXPECT_EQ (sound->repitchMode.load(), 1);
    EXPECT_TRUE (manager().getLibraryManager().getGroupManager().isGroupTouched (0));

    // Two-second files at 120 beats: each layer's tempo was detected, so the editor flashes.
    EXPECT_EQ (sound->getSampleLayer (0).getTempo(), 120);
    EXPECT_EQ (recorder.bpmBlinks, 2);
}

// Several loads form one batch that allSoundsLoaded closes. The closing call selects the last
// sound in the list and makes the keys with sounds available.
TEST_F (SoundsListTest, ABatchEndsWithTheLastSoundSelectedAndItsKeysKnown)
{
    auto settings = settingsFor ({ wav ("a.wav") });
    settings.keyRangeLow = 30;
    settings.keyRangeHigh = 33;
    list().loadSoundFromFile (settings, 0, 0, false, false, false);
    settings = settingsFor ({ wav ("b.wav") });
    settings.keyRangeLow = 60;
    settings.keyRangeHigh = 61;
    auto* last = list().loadSoundFromFile (settings, 0, 0, false, false, false);
    // Moves the selection back to the first sound, so the last one can only be selected afterwards
    // if allSoundsLoaded does it.
    list().setSelectSound (list().getSound (0), false);

    list().allSoundsLoaded();

    EXPECT_EQ (list().getSelectedSound(), last);
    // The end of a batch is announced with a null sound, as no single sound stands for it.
    EXPECT_EQ (recorder.allLoaded.back(), nullptr);
    // The upper end of a key range is exclusive: 30 to 33 gives the keys 30, 31 and 32, and 60 to
    // 61 gives only 60. The first number of each pair is 0 for both sounds.
    EXPECT_EQ (manager().getKeysWithSound(), (std::vector<std::pair<int, int>> { { 0, 30 }, { 0, 31 }, { 0, 32 }, { 0, 60 } }));
}

TEST_F (SoundsListTest, PreviewModeSkipsThumbnailsAndSelectionAtTheEnd)
{
    // Has to be set before the load, because the loaded sound is expected to come without a
    // thumbnail.
    list().previewMode = true;
    auto finished = 0;
    list().onAllSoundsLoaded = [&finished] { ++finished; };

    auto* sound = list().loadSoundFromFile (settingsFor ({ wav ("a.wav") }), 0, 0, false, false, false);
    ASSERT_NE (sound, nullptr);
    EXPECT_EQ (sound->getThumbnail(), nullptr);

    // Drops any selection left by the load, so a selected sound after the next call could only
    // come from allSoundsLoaded.
    list().setSelectSound (nullptr, false);
    list().allSoundsLoaded();

    EXPECT_EQ (finished, 1);
    EXPECT_EQ (list().getSelectedSound(), nullptr);
}

//==============================================================================
TEST_F (SoundsListTest, RemovingARoundRobinLayerMovesTheLaterOnesDown)
{
    // A list starts with one layer, and each added layer becomes the current one: two calls give
    // three layers with index 2 current.
    list().addRoundRobinLayer();
    list().addRoundRobinLayer();
    ASSERT_EQ (list().getRoundRobinLayerCount(), 3);
    ASSERT_EQ (list().getCurrentRoundRobinLayer(), 2);

    auto* onFirst = list().loadSoundFromFile (settingsFor ({ wav ("a.wav") }), 0, 0, false, false, false);
    auto* onSecond = list().loadSoundFromFile (settingsFor ({ wav ("b.wav") }), 0, 1, false, false, false);
    auto* onThird = list().loadSoundFromFile (settingsFor ({ wav ("c.wav") }), 0, 2, false, false, false);
    auto* alsoOnThird = list().loadSoundFromFile (settingsFor ({ wav ("d.wav") }), 0, 2, false, false, false);
    // The pointer is not read after the removal below, since that sound leaves the list with its
    // layer.
    juce::ignoreUnused (onSecond);

    // Removes the layer and its sound, then closes the gap: the two sounds on layer 2 move to
    // layer 1, and the current layer follows from 2 to 1. The order of the remaining sounds does
    // not change.
    list().removeRoundRobinLayer (1);

    EXPECT_EQ (list().getRoundRobinLayerCount(), 2);
    EXPECT_EQ (list().getCurrentRoundRobinLayer(), 1);
    ASSERT_EQ (list().getNumSounds(), 3);
    EXPECT_EQ (list().getSound (0), onFirst);
    EXPECT_EQ (list().getSound (1), onThird);
    EXPECT_EQ (list().getSound (2), alsoOnThird);
    EXPECT_EQ (onFirst->getRoundRobinLayer(), 0);
    EXPECT_EQ (onThird->getRoundRobinLayer(), 1);
    EXPECT_EQ (alsoOnThird->getRoundRobinLayer(), 1);

    // Removing layer 0 while it is current keeps the current layer at 0 (the former layer 1).
    list().setCurrentRoundRobinLayer (0);
    // The first sound goes with layer 0, and both sounds from layer 1 move down to 0. That leaves
    // one layer with two sounds, which the refused removal further down must not touch.
    list().removeRoundRobinLayer (0);
    EXPECT_EQ (list().getRoundRobinLayerCount(), 1);
    EXPECT_EQ (list().getCurrentRoundRobinLayer(), 0);
    EXPECT_EQ (onThird->getRoundRobinLayer(), 0);

    // The last layer stays.
    list().removeRoundRobinLayer (0);
    EXPECT_EQ (list().getRoundRobinLayerCount(), 1);
    EXPECT_EQ (list().getNumSounds(), 2);
}

// Covers both ends of the layer count: additions beyond the maximum are ignored, and clearing the
// sounds goes back to a single layer.
TEST_F (SoundsListTest, RoundRobinLayersStopAtEightAndClearingLeavesOne)
{
    // Ten calls on a list with one layer: seven succeed and reach eight layers, with index 7
    // current, and the last three change nothing.
    for (int i = 0; i < 10; ++i)
        list().addRoundRobinLayer();

    EXPECT_EQ (list().getRoundRobinLayerCount(), QBSoundsManager::maxRoundRobinLayers);
    EXPECT_EQ (list().getCurrentRoundRobinLayer(), 7);

    const auto changesBefore = recorder.changes;
    list().addRoundRobinLayer();
    EXPECT_EQ (recorder.changes, changesBefore) << "a ninth layer sends nothing";
    EXPECT_EQ (list().getRoundRobinLayerCount(), 8);

    // Puts a sound on the highest layer, so clearing has to drop a used layer and move the current
    // index from 7 back to 0.
    list().loadSoundFromFile (settingsFor ({ wav ("a.wav") }), 0, 7, false, false, false);
    list().setRoundRobinMode (QBRoundRobinMode::random);
    list().clearSounds();

    EXPECT_EQ (list().getRoundRobinLayerCount(), 1);
    EXPECT_EQ (list().getCurrentRoundRobinLayer(), 0);
    EXPECT_EQ (list().getNumSounds(), 0);
    EXPECT_EQ (list().getRoundRobinMode(), (int) QBRoundRobinMode::random) << "the mode stays";
    // Clearing is recorded as false with 0, whereas removing a single sound by index is recorded
    // with true, as the next test shows.
    EXPECT_EQ (recorder.removals.back(), (std::pair<bool, int> { false, 0 }));
}

// The index given to removeSound counts only the sounds of the current round-robin layer. With a
// on layer 0 and b and c on layer 1, index 0 means b, although b stands at index 1 in the whole
// list.
TEST_F (SoundsListTest, RemoveSoundCountsWithinTheCurrentRoundRobinLayer)
{
    list().addRoundRobinLayer();
    auto* a = list().loadSoundFromFile (settingsFor ({ wav ("a.wav") }), 0, 0, false, false, false);
    auto* b = list().loadSoundFromFile (settingsFor ({ wav ("b.wav") }), 0, 1, false, false, false);
    auto* c = list().loadSoundFromFile (settingsFor ({ wav ("c.wav") }), 0, 1, false, false, false);
    juce::ignoreUnused (b);

    list().removeSound (0);   // the first sound of layer 1

    ASSERT_EQ (list().getNumSounds(), 2);
    EXPECT_EQ (list().getSound (0), a);
    EXPECT_EQ (list().getSound (1), c);
    EXPECT_EQ (recorder.removals.back(), (std::pair<bool, int> { true, 0 }));

    const auto removalsBefore = recorder.removals.size();
    // Only c is left on the current layer, so 5 is out of range: no sound goes, but listeners
    // still get a removal.
    list().removeSound (5);
    EXPECT_EQ (list().getNumSounds(), 2);
    EXPECT_EQ (recorder.removals.size(), removalsBefore + 1) << "still announced";
}

//==============================================================================
TEST_F (SoundsListTest, SampleLayersAreAddedRemovedAndSelected)
{
    auto* sound = list().loadSoundFromFile (settingsFor ({ wav ("a.wav"), wav ("b.wav"), wav ("c.wav") }), 0, 0, false, false, false);
    ASSERT_NE (sound, nullptr);
    // Read before the removal, because index 0 belongs to b.wav afterwards and the id of a.wav
    // could no longer be reached through the sound.
    const auto aId = sound->getSampleLayer (0).getHandle().getFileId();

    list().setCurrentSampleLayer (2);
    EXPECT_EQ (sound->selectedSampleLayer.load(), 2);
    EXPECT_EQ (sound->thumbnailLayer, 2) << "the thumbnail switches at once";

    // Removing a layer below the selected one lowers the selected index from 2 to 1, so c.wav
    // stays the selected layer.
    list().removeSampleLayer (0);

    ASSERT_EQ (sound->getNumLoadedSampleLayers(), 2);
    EXPECT_EQ (sound->getNumSampleLayers(), 2);
    EXPECT_EQ (sound->selectedSampleLayer.load(), 1);
    EXPECT_EQ (sound->getSampleLayer (0).getPath().getFileName(), "b.wav");
    EXPECT_EQ (sound->getSampleLayer (1).getPath().getFileName(), "c.wav");
    EXPECT_EQ (pool().getNumUsers (aId), 0) << "the removed layer's file went back";

    const auto blinksBefore = recorder.bpmBlinks;
    // The new layer goes to the end and is selected. Its tempo of 95 matches the number in the
    // file name, where the two-second files in the earlier load test are detected as 120.
    list().addSampleLayer (QBSampleLocation::fromFile (wav ("Loop 95.wav")));

    ASSERT_EQ (sound->getNumLoadedSampleLayers(), 3);
    EXPECT_EQ (sound->selectedSampleLayer.load(), 2);
    EXPECT_EQ (sound->getSampleLayer (2).getTempo(), 95);
    EXPECT_EQ (recorder.bpmBlinks, blinksBefore + 1);

    // The last sample layer stays; a missing file is refused and reported.
    list().removeSampleLayer (0);
    // Three layers and three calls: the first two leave one layer, and the third is refused
    // because a sound keeps at least one.
    list().removeSampleLayer (0);
    list().removeSampleLayer (0);
    EXPECT_EQ (sound->getNumLoadedSampleLayers(), 1);

    list().addSampleLayer (QBSampleLocation::fromFile (folder / "gone.wav"));
    EXPECT_EQ (sound->getNumLoadedSampleLayers(), 1);
    ASSERT_EQ (popupMessages().size(), 1u);
    EXPECT_EQ (popupMessages()[0]->getType(), QBPopupType::samplesMissing);
}

TEST_F (SoundsListTest, SampleLayerOperationsNeedASelectedSound)
{
    auto* sound = list().loadSoundFromFile (settingsFor ({ wav ("a.wav"), wav ("b.wav") }), 0, 0, false, false, false);
    // Loading has selected the sound, so the selection must be cleared first; the three calls
    // below then have no sound to work on and must leave this one as it is.
    list().unSelectAllSounds();

    list().addSampleLayer (QBSampleLocation::fromFile (wav ("c.wav")));
    list().removeSampleLayer (0);
    list().setCurrentSampleLayer (0);

    EXPECT_EQ (sound->getNumLoadedSampleLayers(), 2);
    EXPECT_EQ (sound->selectedSampleLayer.load(), 0);
}

// A thumbnail object exists right after loading, but thumbnailLayer stays at -1 until the
// asynchronous update has given it a file. The two files differ in length, 2 seconds and 1 second,
// so the total length tells which one is shown.
TEST_F (SoundsListTest, ThumbnailsFollowTheShownSampleLayer)
{
    auto* sound = list().loadSoundFromFile (settingsFor ({ wav ("a.wav"), wav ("b.wav", 44100) }), 0, 0, false, false, false);
    ASSERT_NE (sound, nullptr);
    ASSERT_NE (sound->getThumbnail(), nullptr);
    EXPECT_EQ (sound->thumbnailLayer, -1);

    // Runs the update the load has requested right away, instead of waiting for the message loop.
    list().handleUpdateNowIfNeeded();
    EXPECT_EQ (sound->thumbnailLayer, 0);
    EXPECT_NEAR (sound->getThumbnail()->getTotalLength(), 2.0, 1.0e-3);

    // Writes the index directly, past setCurrentSampleLayer, which would switch the thumbnail at
    // once. The store requests no update, so the handler is called by hand.
    sound->selectedSampleLayer.store (1);
    list().handleAsyncUpdate();
    EXPECT_EQ (sound->thumbnailLayer, 1);
    EXPECT_NEAR (sound->getThumbnail()->getTotalLength(), 1.0, 1.0e-3);
}

//==============================================================================
TEST_F (SoundsListTest, DuplicatesBecomeExactlyTheSelection)
{
    std::vector<QBSamplerSound*> originals;

    for (auto name : { "a.wav", "b.wav", "c.wav" })
        originals.push_back (list().loadSoundFromFile (settingsFor ({ wav (name) }), 0, 0, false, false, false));

    // Changed after loading, so the copy has to take the sound's present range and not the one it
    // was loaded with.
    originals[1]->setKeyRange (20, 30);
    list().unSelectAllSounds();

    for (auto* sound : originals)
        list().setSelectSound (sound, true);

    list().duplicateSelectedSounds();

    ASSERT_EQ (list().getNumSounds(), 6);
    // With several sounds selected there is no single selected sound: getSelectedSound gives null,
    // and the selection shows only in the sounds' own flags.
    EXPECT_EQ (list().getSelectedSound(), nullptr);

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (list().getSound (i)->selected.load(), i >= 3) << i;

    // Copies are appended in the order of their originals, so index 4 is the copy of originals[1],
    // after the three originals at 0 to 2.
    EXPECT_EQ (list().getSound (4)->getKeyRangeLow(), 20);
    EXPECT_EQ (list().getSound (4)->getKeyRangeHigh(), 30);
    EXPECT_EQ (list().getSound (4)->getSampleLayer (0).getPath().getFileName(), "b.wav");

    // One copy becomes the selected sound.
    list().setSelectSound (originals[0], false);
    list().duplicateSelectedSounds();
    EXPECT_EQ (list().getNumSounds(), 7);
    EXPECT_EQ (list().getSelectedSound(), list().getSound (6));

    // Nothing selected: no copy.
    list().unSelectAllSounds();
    list().duplicateSelectedSounds();
    EXPECT_EQ (list().getNumSounds(), 7);
}

TEST_F (SoundsListTest, OneSelectedSoundIsSpreadOverTheKeyboard)
{
    // Makes layer 1 current, so the sound on layer 0 can show that spreading a sound clears only
    // the layer being worked on.
    list().addRoundRobinLayer();
    auto* other = list().loadSoundFromFile (settingsFor ({ wav ("a.wav") }), 0, 0, false, false, false);
    auto* a = list().loadSoundFromFile (settingsFor ({ wav ("b.wav") }), 0, 1, false, false, false);
    auto* b = list().loadSoundFromFile (settingsFor ({ wav ("c.wav") }), 0, 1, false, false, false);

    // Two selected: nothing happens.
    list().unSelectAllSounds();
    list().setSelectSound (a, true);
    list().setSelectSound (b, true);
    list().setSoundAcrossKeyboard();
    EXPECT_EQ (list().getNumSounds(), 3);

    // Passing false replaces the selection, so a alone is selected. Spreading it then removes b,
    // its neighbour on layer 1, and the list goes from three sounds to two.
    list().setSelectSound (a, false);
    list().setSoundAcrossKeyboard();

    ASSERT_EQ (list().getNumSounds(), 2);
    EXPECT_EQ (list().getSound (0), other) << "other round-robin layers stay";
    EXPECT_EQ (list().getSound (1), a);
    EXPECT_EQ (a->getKeyRangeLow(), 0);
    EXPECT_EQ (a->getKeyRangeHigh(), 127);
    EXPECT_EQ (a->getRootNote(), 60);
    EXPECT_EQ (recorder.acrossKeyboard, std::vector<QBSamplerSound*> { a });
}

//==============================================================================
TEST_F (SoundsListTest, RemovalAsksFirstAndRemovesOnlyTheChosenSounds)
{
    auto* a = list().loadSoundFromFile (settingsFor ({ wav ("a.wav") }), 0, 0, false, false, false);
    auto* b = list().loadSoundFromFile (settingsFor ({ wav ("b.wav"), wav ("b2.wav") }), 0, 0, false, false, false);
    auto* c = list().loadSoundFromFile (settingsFor ({ wav ("c.wav") }), 0, 0, false, false, false);
    // Works on c because the latest load selected it.
    list().setCurrentSampleLayer (0);   // c
    list().setSelectSound (a, false);
    list().setSelectSound (c, true);

    // Only queues the question. The chosen sounds stay in the list until an answer arrives, and
    // any answer other than yes must leave them there.
    list().removeSelectedSounds();

    ASSERT_EQ (popupMessages().size(), 1u);
    EXPECT_EQ (popupMessages()[0]->getType(), QBPopupType::confirmDeleteSounds);
    EXPECT_EQ (popupMessages()[0]->getContent().listText, "c.wav\na.wav\n") << "last to first";

    answerPopup (QBPopupController::resultNo);
    EXPECT_EQ (list().getNumSounds(), 3);

    // Answers outside the usual buttons count as a refusal too. Each round asks again, because the
    // previous answer has used up its message.
    for (auto answer : { 2, -1 })
    {
        list().removeSelectedSounds();
        popups().removePopupMessage (QBPopupType::confirmDeleteSounds, answer);
        EXPECT_EQ (list().getNumSounds(), 3) << answer;
    }

    list().removeSelectedSounds();

    // The playing chosen sounds are stopped before they go.
    playNote (60);
    ASSERT_TRUE (voicePlays (a));
    answerPopup (QBPopupController::resultYes);

    ASSERT_EQ (list().getNumSounds(), 1);
    EXPECT_EQ (list().getSound (0), b);
    EXPECT_TRUE (voiceStopped (a));
    EXPECT_FALSE (voicePlays (a));
    EXPECT_FALSE (voicePlays (c));
    EXPECT_TRUE (voicePlays (b));
    EXPECT_EQ (recorder.removals.back(), (std::pair<bool, int> { false, 0 }));
}

// The answer applies to the sounds that were chosen when the question was asked, not to whatever
// is selected, or uses the same files, when the answer arrives.
TEST_F (SoundsListTest, ALoadBetweenQuestionAndAnswerRemovesNothingElse)
{
    auto* a = list().loadSoundFromFile (settingsFor ({ wav ("a.wav") }), 0, 0, false, false, false);
    list().loadSoundFromFile (settingsFor ({ wav ("b.wav") }), 0, 0, false, false, false);
    list().setSelectSound (a, false);
    list().removeSelectedSounds();

    // The state is loaded again before the user answers: new sounds over the same files, all
    // of them selected.
    juce::XmlElement state ("Sounds");
    list().saveToXml (&state);
    // Replaces the sounds with new ones built from the same files. Selecting all of them next
    // would make an answer that went by the current selection empty the list.
    list().loadFromXml (&state, {});

    for (auto* sound : list().getSounds())
        list().setSelectSound (sound, true);

    answerPopup (QBPopupController::resultYes);

    EXPECT_EQ (list().getNumSounds(), 2);

    // The same happens after a plain clear and reload.
    list().setSelectSound (list().getSound (0), false);
    list().removeSelectedSounds();
    list().clearSounds();
    list().loadSoundFromFile (settingsFor ({ wav ("a.wav") }), 0, 0, false, false, false);
    // The sound in question went with clearSounds. The new one uses the same file name and place
    // in the list, and must survive all the same.
    answerPopup (QBPopupController::resultYes);

    EXPECT_EQ (list().getNumSounds(), 1);
}

TEST_F (SoundsListTest, AnAnswerAfterTheListIsGoneDoesNothing)
{
    auto* a = list().loadSoundFromFile (settingsFor ({ wav ("a.wav") }), 0, 0, false, false, false);
    list().setSelectSound (a, false);
    list().removeSelectedSounds();

    auto& popupController = popups();
    ASSERT_EQ (popupController.getPopupQueue().size(), 1u);

    // The answer's callback outlives the list; it must see that the list has gone.
    auto answer = popupController.getPopupQueue()[0]->getResultCallback();
    // The recorder lets go before the list it listens to is destroyed.
    recorder.detach();
    processor.reset();
    // No expectation follows: the test passes when the call returns without reaching into the
    // destroyed list.
    answer (1);
}

//==============================================================================
TEST (QBSoundsManagerJobs, DestroyingAListRemovesOnlyItsOwnJobs)
{
    // This test has no fixture, so it starts JUCE itself. Declared first, the initialiser is
    // destroyed last, after both processors.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto keeper = createProcessor();   // holds the shared pool while the other instance goes
    auto doomed = createProcessor();
    auto& pool = keeper->getManager().getThreadPool();

    struct WaitingJob : juce::ThreadPoolJob
    {
        explicit WaitingJob (const juce::String& name) : juce::ThreadPoolJob (name) {}

        JobStatus runJob() override
        {
            running = true;

            // Spins until the pool asks it to stop or the test sets finish, so the job ends only
            // for a reason the test can tell apart.
            while (! shouldExit() && ! finish)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            // Keeps how the loop ended: true when the pool asked for the exit, false when the test
            // released the job.
            interrupted = shouldExit();
            return jobHasFinished;
        }

        // Atomic because the test thread and a pool thread both use them.
        std::atomic<bool> running { false }, finish { false }, interrupted { false };
    };

    // Carries the name the doomed list gives its own jobs, which is how the list picks them out of
    // the shared pool; the other job has a different name.
    WaitingJob own (doomed->getManager().getLayer (0).getSamplerEngine().getSounds().getJobName());
    WaitingJob library ("library-save-content");
    // False leaves ownership with the test, as the jobs live on its stack. Each one must therefore
    // be out of the pool before the test returns.
    pool.addJob (&own, false);
    pool.addJob (&library, false);

    // Both jobs must be running before the list goes. A job still waiting in the queue could be
    // removed without ever running, and interrupted would stay false. The two run at the same
    // time, so the pool needs at least two threads.
    while (! own.running || ! library.running)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    doomed.reset();

    EXPECT_TRUE (own.interrupted);
    EXPECT_FALSE (pool.contains (&own));
    EXPECT_TRUE (pool.contains (&library));
    EXPECT_FALSE (library.interrupted) << "another instance's library job keeps running";

    library.finish = true;
    // The job is released first, then given up to five seconds to end, and taken out of the pool
    // before its stack object disappears.
    pool.waitForJobToFinish (&library, 5000);
    pool.removeJob (&library, false, 1000);
}
