#pragma once

#include "core/qbr/ListenerList.h"
#include "core/qbr/RealtimeAsyncUpdater.h"
#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/QBSoundSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QBManager;
class QBSamplerEngineBase;

namespace juce
{
    class AudioThumbnailCache;
}

/** How a key's round-robin position (or a sound's sample layer) moves on each note. */
enum class QBRoundRobinMode : int
{
    sequential = 0,
    randomWithoutRepeat = 1,
    random = 2
};

/**
    The mapped sounds of one sampler engine, in order, with the editing selection, the
    round-robin layers and the per-key round-robin positions. Builds sounds from sample files
    through the sound-file pool, keeps their waveform thumbnails, and tells the editor about
    every change. The engine asks it which sounds a note plays and lets it light up the sounds
    that held notes touch.

    Threads and locks:
    - `sounds` is changed only on the message thread, under `lock`, and only by swapping in a
      whole new array inside the engine's note lock (see `publishSounds`). The audio thread
      walks it only inside that note lock (the engine's block rendering holds it), so a walk
      never sees a half-changed array. New arrays are built and old ones released outside the
      note lock, on the message thread, so the audio thread never waits for an allocation
      or a sound's destruction. A sound's sample layers change the same way (`swapSampleLayers`).
    - The round-robin count, mode, current layer, the 128 positions, the selected sound and the
      flags are atomics: the audio thread reads and writes them without a lock.
    - Notifications go through `listeners` (at once on the message thread, queued otherwise).
    - The thumbnails live in this list's own cache, whose thread reads them through the pool's
      thumbnail slot of this list's layer; their sources are set on the message thread only.
*/
class QBSoundsManager : public qbr::RealtimeAsyncUpdater
{
public:
    static constexpr int numKeys = 128;
    static constexpr juce::uint8 noPosition = 255;
    static constexpr int maxRoundRobinLayers = 8;
    static constexpr int maxThumbnails = 128;
    static constexpr int keyboardCentre = 60;   // the root of a sound spread over the keyboard
    static constexpr int jobShutdownWaitMs = 1000;
    static constexpr int maxVelocity = 127;
    static constexpr int minimumVelocitySpan = 9;   // a velocity range never gets narrower than this by a change
    static constexpr double longestRepitchedSeconds = 60.0;   // the repitching back-end's limit per sample layer

    /** Whether every sample layer of the sound lasts at most the repitching back-end's limit
        (a sound without sample layers does). */
    static bool fitsRepitching (const QBSamplerSound& sound);

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void soundsChanged() {}
        virtual void allSoundsLoaded (QBSamplerSound*) {}
        virtual void soundsRemoved (bool /*single*/, juce::uint8 /*layerIndex*/) {}
        virtual void selectedSoundChanged (QBSamplerSound*) {}
        virtual void soundMappedAcrossKeyboard (QBSamplerSound*) {}
        virtual void soundSettingsChanged (QBSamplerSound*) {}
        virtual void soundRangeChanged (QBSamplerSound*) {}
        virtual void applyToGroupChanged (QBSoundsManager*, bool) {}
        virtual void soundLitUp() {}
        virtual void blinkRoundRobinLayer (int) {}
        virtual void blinkSampleRoundRobinLayer (int) {}
        virtual void blinkBPMSelector() {}
    };

    QBSoundsManager (QBManager& manager, QBSamplerEngineBase& engine);
    ~QBSoundsManager() override;

    //==============================================================================
    // Audio thread, inside the engine's note lock.

    /** Fills `result` with the sounds the note plays, in list order: key in the key range (high
        end exclusive), round-robin layer equal to the key's position and, unless
        `ignoreVelocity`, the 7-bit velocity in the velocity range (both ends inclusive). The
        engine keeps `result` at least as large as the list, so this never allocates. */
    void findSoundsForNote (const juce::MPENote& note, bool ignoreVelocity, std::vector<QBSamplerSound*>& result) const;

    /** Counts held notes per sound while the sound editor is open and lights up the touched
        sounds; the round-robin layer plays no part. */
    void lightUpSound (const juce::MPENote& note, bool released);

    /** The first sound in list order that the note plays, or null. */
    QBSamplerSound* findFirstSoundForNote (const juce::MPENote& note) const;

    //==============================================================================
    // Message thread: building and removing sounds.

    /** Builds one sound from the record's sample files and appends it as the selected sound.
        A file that does not open builds no sound and is reported (one popup message per file).
        With `notify`, listeners get allSoundsLoaded with the last sound of the list, also when
        nothing was built. Returns the new sound or null. */
    QBSamplerSound* loadSoundFromFile (const QBSoundSettings& settings, int sampleRoundRobinMode, int roundRobinLayer,
                                       bool readLoopFromMetadata, bool touchGroup, bool notify);

    /** Finishes a batch of loads: the engine's settings go into the sounds, the last sound is
        selected (or, in preview mode, `onAllSoundsLoaded` runs), listeners hear of it. */
    void allSoundsLoaded();

    /** Appends a copy of every selected sound; the copies become the selection. */
    void duplicateSelectedSounds();

    /** Removes every sound, back to one round-robin layer. */
    void clearSounds();

    /** Removes the n-th sound (from 0) of the current round-robin layer. */
    void removeSound (int n);

    /** Asks the user, then removes the sounds selected when asking that are still in the list. */
    void removeSelectedSounds();

    /** Appends a ready-made sound (tests, sounds without files) and removes one by identity. */
    void addSound (QBSamplerSound::Ptr sound);
    void removeSound (QBSamplerSound* sound);

    /** Replaces the whole list at once. */
    void replaceSounds (juce::ReferenceCountedArray<QBSamplerSound> newSounds);

    //==============================================================================
    // Message thread (the selection also from the audio thread when notes select sounds).

    void setSelectSound (QBSamplerSound* sound, bool toggle);
    void unSelectAllSounds();
    std::vector<QBSamplerSound*> getSelectedSounds() const;
    int getNumSelectedSounds() const;

    /** Maps the one selected sound over the whole keyboard, removing the other sounds of the
        current round-robin layer. */
    void setSoundAcrossKeyboard();

    // Sample layers of the selected sound.
    void addSampleLayer (const QBSampleLocation& location);
    void removeSampleLayer (int index);
    void setCurrentSampleLayer (int index);

    // Round-robin layers.
    void addRoundRobinLayer();
    void setCurrentRoundRobinLayer (int layer);
    void removeRoundRobinLayer (int layer);
    void setRoundRobinMode (int mode) noexcept                  { rrMode.store (mode); }
    void setRoundRobinMode (QBRoundRobinMode mode) noexcept     { rrMode.store ((int) mode); }

    /** Changes a sound's velocity range by the one rule for every velocity change: the low end
        stays at least `minimumVelocitySpan` under the current high end and the high end at
        least that far over the current low end. */
    static void applyVelocityRule (QBSamplerSound& sound, int requestedLow, int requestedHigh);

    /** Every key back to "no note yet". */
    void resetRoundRobinPositions() noexcept;

    /** Recomputes the preload regions of every sample layer of every sound. */
    void updatePreloadRegions();

    //==============================================================================
    // Editing (message thread). The per-sound operations change the edited sounds: the
    // selected ones, or every sound while `applyToGroup` is on; the key-range operations and
    // moveSounds the selected ones only; zoom and the range of the current sound the selected
    // sound only. With no sounds in the list they do nothing and send nothing, except the four
    // list settings at the end. Each field is written under its sound's lock.

    void setStartSoundPosition (float fraction);
    void setEndSoundPosition (float fraction);

    /** Loop points as the sound stores them: fractions, or whole beats / 100 under loop
        position sync. */
    void setStartLoopPosition (float value);
    void setEndLoopPosition (float value);

    /** Loop points as fractions of the sample; a sound under loop position sync gets the
        nearest whole beat / 100 of its selected sample layer. */
    void setStartLoopPositionRel (float fraction);
    void setEndLoopPositionRel (float fraction);

    void setLoopPositionSync (bool on);
    void setLoopActive (bool on);
    void setPingPongActive (bool on);
    void setReverseActive (bool on);

    /** Fades never overlap: the other fade gives way. */
    void setFadeIn (float fraction);
    void setFadeOut (float fraction);
    void setLoopCrossfade (float fraction);

    void setSoundVolume (int percent);
    void setSoundPan (float pan);
    void setSoundTune (int semitones);
    void setSoundRootNote (int key);

    /** The tempo of each edited sound's selected sample layer. */
    void setSoundBPM (int bpm);

    /** Repitching (1) only for sounds whose sample layers all last at most 60 s. */
    void setSoundRepitchMode (int mode);
    void setSoundFormantMode (int mode);
    void setSoundTempoSync (bool on);

    /** Held within 0.25 to 4; sends nothing. */
    void setSoundSpeedFactor (double factor);

    /** Playback settings back to their defaults; mapping, layers, tempos and zoom stay. */
    void resetSoundToDefault();

    /** Key range ends of the selected sounds (high end exclusive). */
    void setSoundRangeMin (int key);
    void setSoundRangeMax (int key);
    void setMappedNoteRangeForSelectedSound (int low, int high);

    /** Velocity range ends of the edited sounds, each only when it keeps the minimum span. */
    void setMappedVelocityMin (int velocity);
    void setMappedVelocityMax (int velocity);

    /** A drag of sounds on the key and velocity map begins / moves by the given shifts (both
        subtracted: positive moves towards lower keys and velocities). The keys move only when
        every selected sound stays on the keyboard; the velocities move as one block within
        0..127. The sound editor's keyboard follows the moved sounds. */
    void startMovingSounds();
    void moveSounds (int keyShift, int velocityShift);

    void setZoomLeft (float fraction);
    void setZoomRight (float fraction);

    void setApplyToGroup (bool on);
    bool getApplyToGroup() const noexcept                       { return applyToGroup.load(); }
    void setSelectNoteFromMidiActive (bool on);
    void setSampleRoundRobinMode (int mode);

    //==============================================================================
    // The list as XML (message thread).

    /** Writes "rrLayers", "rrMode" and one child "S" per sound onto the element (nothing when
        it is null). A file inside the sample-library folder is stored relative to it, with "/"
        between names; any other with its full path. */
    void saveToXml (juce::XmlElement* element) const;

    /** Replaces the whole list with the one the element holds, then runs the completion (or,
        without one, allSoundsLoaded). A null element changes nothing. Files still open for the
        old sounds are shared by the new ones rather than opened again. A sound whose file is
        missing, or whose relative path leads out of the sample-library folder, is left out
        and reported. */
    void loadFromXml (const juce::XmlElement* element, std::function<void()> completion);

    /** Gives every thumbnail whose sound shows another sample layer now a reader for that layer. */
    void handleAsyncUpdate() override;

    //==============================================================================
    int getNumSounds() const noexcept                           { return sounds.size(); }
    QBSamplerSound* getSound (int index) const noexcept         { return sounds[index].get(); }
    const juce::ReferenceCountedArray<QBSamplerSound>& getSounds() const noexcept  { return sounds; }

    int getRoundRobinLayerCount() const noexcept                { return rrLayers.load(); }
    int getCurrentRoundRobinLayer() const noexcept              { return currentRoundRobinLayer.load(); }
    int getRoundRobinMode() const noexcept                      { return rrMode.load(); }
    juce::uint8 getRoundRobinPosition (int key) const noexcept  { return roundRobinPositions[(size_t) key].load (std::memory_order_relaxed); }
    void setRoundRobinPosition (int key, juce::uint8 position) noexcept  { roundRobinPositions[(size_t) key].store (position, std::memory_order_relaxed); }
    QBSamplerSound* getSelectedSound() const noexcept           { return selectedSound.load(); }
    juce::uint8 getLayerIndex() const noexcept                  { return layerIndex; }
    const juce::String& getSampleFileWildcard() const noexcept  { return sampleFileWildcard; }

    /** The name of the pool jobs this list owns; its destruction removes those and no others. */
    const juce::String& getJobName() const noexcept             { return jobName; }

    /** Only used in preview mode: runs when a batch of loads is complete. */
    std::function<void()> onAllSoundsLoaded;

    bool previewMode = false;
    std::atomic<bool> selectNoteFromMidiActive { false };

    void addListener (Listener* l)                              { listeners.add (l); }
    void removeListener (Listener* l)                           { listeners.remove (l); }
    qbr::ListenerList<Listener>& getListeners() noexcept        { return listeners; }

    juce::CriticalSection& getLock() noexcept                   { return lock; }

private:
    /** Swaps `newSounds` in under the engine's note lock, after stopping at once every
        voice that plays a sound the new list lacks, then runs `whileLocked` (still inside the
        note lock: short, allocation-free); `newSounds` then holds the old list, which the
        caller releases on the message thread. */
    void publishSounds (juce::ReferenceCountedArray<QBSamplerSound>& newSounds,
                        const std::function<void()>& whileLocked = {});

    /** Takes every sound out (the old ones go to `retired`, for the caller to release). */
    void clearSoundsInto (juce::ReferenceCountedArray<QBSamplerSound>& retired);

    /** A sound built from the record, not yet in the list; null when a file is missing (each
        reported) or the record has no file. `detectedTempo` tells whether a layer's tempo
        was found by detection. */
    QBSamplerSound::Ptr buildSound (const QBSoundSettings& settings, int sampleRoundRobinMode, int roundRobinLayer,
                                    bool readLoopFromMetadata, bool& detectedTempo);
    void applySettings (QBSamplerSound& sound, const QBSoundSettings& settings) const;

    /** Runs `edit` for every edited sound. */
    template <typename Edit>
    void forEditedSounds (Edit&& edit)
    {
        const auto everySound = applyToGroup.load();

        for (auto* sound : sounds)
            if (everySound || sound->selected.load())
                edit (*sound);
    }

    /** A loop fraction converted for a sound under loop position sync. */
    static float toLoopValue (const QBSamplerSound& sound, float fraction);

    void sendSettingsChanged();
    void sendRangeChanged();

    /** Appends built sounds and selects the last one. */
    void appendSounds (const juce::ReferenceCountedArray<QBSamplerSound>& built);

    /** Swaps in the sound's sample layers with one added at the end or one taken out (by
        index, -1 for none), whose handle comes back for the pool. */
    std::unique_ptr<QBSoundFileHandle> rebuildSampleLayers (QBSamplerSound& sound, std::optional<QBSampleLayer> added, int removedIndex);

    void refreshThumbnail (QBSamplerSound& sound);
    juce::AudioThumbnailCache& getThumbnailCache();

    void reportMissingFile (const juce::String& path);
    void stopPreview();
    void markGroupTouched();

    /** Tells the listeners that loading finished, with the last sound of the list they see. */
    void notifyAllSoundsLoaded();

    QBManager& manager;
    QBSamplerEngineBase& engine;
    juce::AudioFormatManager& formatManager;
    const juce::uint8 layerIndex;
    const juce::String jobName;

    std::unique_ptr<juce::AudioThumbnailCache> thumbnailCache;   // made with the first thumbnail
    juce::ReferenceCountedArray<QBSamplerSound> sounds;
    juce::CriticalSection lock;

    std::atomic<int> rrLayers { 1 };
    std::atomic<int> currentRoundRobinLayer { 0 };
    std::atomic<int> rrMode { (int) QBRoundRobinMode::sequential };
    std::array<std::atomic<juce::uint8>, numKeys> roundRobinPositions;
    std::atomic<QBSamplerSound*> selectedSound { nullptr };
    std::atomic<bool> applyToGroup { false };

    qbr::ListenerList<Listener> listeners;
    juce::String sampleFileWildcard;

    // Answers to questions asked by this list check it before they touch a destroyed list.
    std::shared_ptr<bool> aliveToken = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (QBSoundsManager)
};
