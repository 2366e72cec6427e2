/*
 * Gives tests of a sound list a live processor, with the first layer's engine refitted with eight
 * spy voices that write what happens to them into a shared log. Tests write WAV files, turn them
 * into settings, act on the list and then check three places: the recorder for notifications, the
 * popup queue for questions, and the engine's voices or the log for playback. The fixture's
 * constructor prepares the layer before a test plays a note, and the members' order of declaration
 * decides what exists when the recorder attaches and detaches.
 */
#pragma once

// A processor whose first layer's sound list is driven through its own operations, with sample
// files the tests write themselves and a recorder of every notification.

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBPopupController.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSoundsManager.h"
#include "engine/sampler/SamplerTestSupport.h"
#include "support/TestProcessor.h"
#include "support/TestVoices.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace soundslisttest
{

constexpr int twoSeconds = 88200;   // 4 beats at 120 bpm and 44.1 kHz

/** Every notification of a sound list, in the order it came. */
struct Recorder : QBSoundsManager::Listener
{
    explicit Recorder (QBSoundsManager& listToHear) : list (&listToHear)     { list->addListener (this); }
    ~Recorder() override                                                    { detach(); }

    // Safe to call twice: the pointer is cleared after the first removal, so a test may detach
    // early and the destructor then does nothing.
    void detach()
    {
        if (list != nullptr)
            list->removeListener (this);

        list = nullptr;
    }

    void soundsChanged() override                                   { ++changes; }
    void allSoundsLoaded (QBSamplerSound* s) override               { allLoaded.push_back (s); }
    // The layer is widened to int because a uint8 would print as a character when an expectation
    // fails.
    void soundsRemoved (bool single, juce::uint8 layer) override    { removals.emplace_back (single, (int) layer); }
    void selectedSoundChanged (QBSamplerSound* s) override          { selections.push_back (s); }
    void soundMappedAcrossKeyboard (QBSamplerSound* s) override     { acrossKeyboard.push_back (s); }
    void soundSettingsChanged (QBSamplerSound* s) override          { settingsChanges.push_back (s); }
    void soundRangeChanged (QBSamplerSound* s) override             { rangeChanges.push_back (s); }
    void applyToGroupChanged (QBSoundsManager*, bool on) override   { applyToGroup.push_back (on); }
    void blinkBPMSelector() override                                { ++bpmBlinks; }

    QBSoundsManager* list;
    int changes = 0, bpmBlinks = 0;
    std::vector<QBSamplerSound*> allLoaded, selections, acrossKeyboard, settingsChanges, rangeChanges;
    std::vector<std::pair<bool, int>> removals;
    std::vector<bool> applyToGroup;
};

class SoundsListTest : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

    SoundsListTest()
    {
        // The voices keep a pointer to this vector, and up to 1024 events go in without it
        // reallocating.
        log.reserve (1024);
        // The engine's own voices go first, so the notes played here can only reach spies.
        engine().clearVoices();

        for (int i = 0; i < 8; ++i)
            engine().addVoice (new SpyVoice (&log, 0.5f));

        // Channels and block size agree with the buffer below, which playNote renders in full.
        layer().prepareToPlay (sampleRate, blockSize, 2);
        audio.setSize (2, blockSize);
    }

    QBManager& manager()                { return processor->getManager(); }
    QBLayer& layer()                    { return manager().getLayer (0); }
    QBSamplerEngineMPE& engine()        { return layer().getSamplerEngine(); }
    QBSoundsManager& list()             { return engine().getSounds(); }
    QBSoundFilePool& pool()             { return manager().getSoundFilePool(); }
    QBPopupController& popups()         { return manager().getPopupController(); }
    const std::vector<std::unique_ptr<QBPopupController::Popup>>& popupMessages()  { return popups().getPopupQueue(); }

    /** Presses the newest popup's button that reports `result`. */
    void answerPopup (int result)
    {
        // A failed ASSERT leaves only this helper, so the calling test carries on after it.
        auto* newest = popups().getNewestPopup();
        ASSERT_NE (newest, nullptr);
        EXPECT_TRUE (popups().pressButton (*newest, result));
    }

    /** A constant WAV file in the scratch folder (or another folder). */
    juce::File wav (const juce::String& name, int numFrames = twoSeconds)
    {
        return samplertest::writeConstantWav (folder / name, numFrames, 0.25f);
    }

    static juce::File wavIn (const juce::File& dir, const juce::String& name, int numFrames = twoSeconds)
    {
        // The folder has to exist before a file in it can be opened for writing.
        dir.createDirectory();
        return samplertest::writeConstantWav (dir.getChildFile (name), numFrames, 0.25f);
    }

    /** A default settings record over the files, tempos to be detected. */
    static QBSoundSettings settingsFor (const std::vector<juce::File>& files)
    {
        QBSoundSettings settings;

        // Entries keep the order of the files; tempo 0 asks for detection.
        for (const auto& file : files)
            settings.entries.push_back ({ QBSampleLocation::fromFile (file), 0 });

        return settings;
    }

    // Sends a note-on at the block's first sample and renders one block of 256 samples. No
    // note-off follows, so the key stays held. Channel 2 is the first member channel of MPE's
    // lower zone, channel 1 being its master.
    void playNote (int key)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (2, key, (juce::uint8) 100), 0);
        audio.clear();
        engine().renderNextBlock (audio, midi, 0, blockSize);
    }

    // Asks the voices about this moment and compares sounds by address, so another sound made from
    // the same files does not count.
    bool voicePlays (const QBSamplerSound* sound)
    {
        for (int i = 0; i < engine().getNumVoices(); ++i)
            if (auto* voice = dynamic_cast<QBSamplerVoiceMPE*> (engine().getVoice (i)); voice->isActive() && voice->getSound() == sound)
                return true;

        return false;
    }

    // Searches the whole log, so once a voice has stopped with the sound this stays true, even if
    // the sound is played again, until a test clears the log.
    bool voiceStopped (const QBSamplerSound* sound) const
    {
        for (const auto& e : log)
            if (e.kind == VoiceEvent::Kind::stopped && e.sound == sound)
                return true;

        return false;
    }

    // Declaration order matters: JUCE must be up before the processor is created, and the recorder
    // needs the processor to find its list. Destruction runs backwards, so the recorder, declared
    // last, detaches while the list still exists.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    streamingtest::ScratchFolder folder;
    std::vector<VoiceEvent> log;
    juce::AudioBuffer<float> audio;
    Recorder recorder { list() };
};

} // namespace soundslisttest
