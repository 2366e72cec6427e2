#pragma once

#include "core/qbr/ListenerList.h"
#include "engine/sampler/QBSamplerSound.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <vector>

class QBManager;
class QBSamplerEngineBase;

/** How a key's round-robin position (or a sound's sample layer) moves on each note. */
enum class QBRoundRobinMode : int
{
    sequential = 0,
    randomWithoutRepeat = 1,
    random = 2
};

/**
    The mapped sounds of one sampler engine, in order, with the round-robin layers and the
    per-key round-robin positions. The engine asks it which sounds a note plays and lets it light
    up the sounds that held notes touch.

    Threads and locks:
    - `sounds` is changed only on the message thread, under `lock`, and only by swapping in a
      whole new array inside the engine's note lock (see `publishSounds`). The audio thread
      walks it only inside that note lock (the engine's block rendering holds it), so a walk
      never sees a half-changed array. New arrays are built and old ones released outside the
      note lock, on the message thread, so the audio thread never waits for an allocation
      or a sound's destruction.
    - The round-robin count, mode, current layer, the 128 positions, the selected sound and the
      flags are atomics: the audio thread reads and writes them without a lock.
    - Notifications go through `listeners` (at once on the message thread, queued otherwise).
*/
class QBSoundsManager
{
public:
    static constexpr int numKeys = 128;
    static constexpr juce::uint8 noPosition = 255;
    static constexpr int maxRoundRobinLayers = 8;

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
    ~QBSoundsManager();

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
    // Message thread.

    void addSound (QBSamplerSound::Ptr sound);
    void removeSound (QBSamplerSound* sound);

    /** Replaces the whole list at once. */
    void replaceSounds (juce::ReferenceCountedArray<QBSamplerSound> newSounds);

    /** Removes every sound, back to one round-robin layer. */
    void clearSounds();

    void addRoundRobinLayer();
    void setCurrentRoundRobinLayer (int layer);
    void setRoundRobinMode (QBRoundRobinMode mode) noexcept     { rrMode.store ((int) mode); }

    /** Every key back to "no note yet". */
    void resetRoundRobinPositions() noexcept;

    /** The selection (also changed from the audio thread when notes select sounds). */
    void setSelectSound (QBSamplerSound* sound, bool toggle);
    void unSelectAllSounds();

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

    bool previewMode = false;
    std::atomic<bool> selectNoteFromMidiActive { false };

    void addListener (Listener* l)                              { listeners.add (l); }
    void removeListener (Listener* l)                           { listeners.remove (l); }
    qbr::ListenerList<Listener>& getListeners() noexcept        { return listeners; }

    juce::CriticalSection& getLock() noexcept                   { return lock; }

private:
    /** Swaps `newSounds` in under the engine's note lock, after stopping at once every
        voice that plays a sound the new list lacks; `newSounds` then holds the old list, which
        the caller releases on the message thread. */
    void publishSounds (juce::ReferenceCountedArray<QBSamplerSound>& newSounds);
    void stopPreview();

    QBManager& manager;
    QBSamplerEngineBase& engine;
    const juce::uint8 layerIndex;

    juce::ReferenceCountedArray<QBSamplerSound> sounds;
    juce::CriticalSection lock;

    std::atomic<int> rrLayers { 1 };
    std::atomic<int> currentRoundRobinLayer { 0 };
    std::atomic<int> rrMode { (int) QBRoundRobinMode::sequential };
    std::array<std::atomic<juce::uint8>, numKeys> roundRobinPositions;
    std::atomic<QBSamplerSound*> selectedSound { nullptr };

    qbr::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (QBSoundsManager)
};
