#pragma once

#include "engine/sampler/QBSampleLayer.h"
#include "engine/sampler/QBSamplerEngineBase.h"
#include "engine/sampler/QBSoundSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QBSoundFilePool;

namespace juce
{
    class AudioThumbnail;
    class AudioThumbnailCache;
}

/**
    One mapped sound of a sound list: its sample layers (files, owned, with their handles) and
    the settings that say where on the keyboard it sounds and how it plays: region, loop,
    fades, reverse, volume, pan, tune, back-end choice, tempo sync, speed, and the engine's
    copies of glide, transpose, fine, octave and voice mode. Also keeps the preload regions of
    its files up to date.

    Threads: the sound list and the voices hold it by reference count (the list) or by plain
    pointer (the voices, which the list stops before it lets a sound go). The setters run on
    the message thread (or the sound list's thread) under `lock`, which also guards the note
    set. The engine and the voices read the fields on the audio thread without the lock, so
    every field they read is atomic: a note sees each field before or after a change, never
    half of it. The sample layers themselves never change after construction.
*/
class QBSamplerSound : public juce::SynthesiserSound
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QBSamplerSound>;

    static constexpr int defaultOctaveIndex = 2;
    static constexpr int numOctaves = 5;
    static constexpr float minimumRegion = 0.01f;
    static constexpr int maxKey = 127;

    /** One sample file as the sound list hands it over: an open handle (moved into the sound)
        and a tempo (0: detect it). */
    struct SampleLayerInput
    {
        QBSampleLocation location;
        std::unique_ptr<QBSoundFileHandle> handle;
        int tempo = 0;
    };

    /** A sound made for one key, or none when there are no inputs or one of them has no open
        file. Root note and mapped note become `mappedNote`, the key range [mappedNote,
        mappedNote + 1); the last sample layer plays first. Refused handles go back to the pool. */
    static Ptr create (QBSoundFilePool& pool, std::vector<SampleLayerInput> inputs, int mappedNote, juce::uint8 layerIndex);

    /** A sound without sample data, for driving the note logic: it plays silence. */
    QBSamplerSound (juce::uint8 layerIndex, int rootNote, int keyRangeLow, int numSampleLayers = 1);

    /** Gives every sample layer's handle back to the pool. */
    ~QBSamplerSound() override;

    // juce::SynthesiserSound: the MPE engine matches notes itself; these serve the framework only.
    bool appliesToNote (int midiNoteNumber) override;
    bool appliesToChannel (int) override                    { return true; }

    //==============================================================================
    // Setters with rules; each takes the lock, and the position setters refresh the preload
    // regions. Positions are fractions of the selected sample layer, loop points whole beats
    // / 100 while loop position sync is on.

    void setStartPosition (float x);
    void setEndPosition (float x);
    void setLoopStart (float x);
    void setLoopEnd (float x);
    void setLoopPositionSync (bool on);

    /** Sets the key range (low inclusive, high exclusive): a range under one key or an
        unchanged one does nothing; both ends are held within 0..127 and the mapped note
        follows the low end. */
    void setKeyRange (int low, int high);
    void setVelocityRange (int low, int high);
    void setRoundRobinLayer (int layer);
    void setSampleLayerOrder (int mode);

    /** The loop points as fractions of the selected sample layer, whatever the unit. */
    float getLoopStartFraction() const;
    float getLoopEndFraction() const;

    /** Sends the sample layers' region and loop, in frames, to their handles and has the pool
        preload them again. */
    void updatePreloadRegions();

    /** Takes the first loop of the files' metadata, the last sample layer that has one winning;
        missing or inverted loop points change nothing. */
    void readLoopFromMetadata();

    /** The first loop's start and end frames from a file's metadata (the framework's keys
        "NumSampleLoops", "Loop0Start", "Loop0End"), or none when a key is missing, there is no
        loop or the start lies after the end. */
    static std::optional<std::pair<juce::int64, juce::int64>> readLoopPoints (const juce::StringPairArray& metadata);

    //==============================================================================
    // The settings record and the stored block.
    void getSettings (QBSoundSettings& settings) const;
    juce::String settingsToBase64() const;
    static bool settingsFromBase64 (const juce::String& text, QBSoundSettings& settings);

    //==============================================================================
    int getKeyRangeLow() const noexcept             { return keyRangeLow.load (std::memory_order_relaxed); }
    int getKeyRangeHigh() const noexcept            { return keyRangeHigh.load (std::memory_order_relaxed); }
    int getVelocityRangeLow() const noexcept        { return velocityRangeLow.load (std::memory_order_relaxed); }
    int getVelocityRangeHigh() const noexcept       { return velocityRangeHigh.load (std::memory_order_relaxed); }
    int getRoundRobinLayer() const noexcept         { return roundRobinLayer.load (std::memory_order_relaxed); }
    int getSampleLayerOrder() const noexcept        { return sampleLayerOrder.load (std::memory_order_relaxed); }
    int getRootNote() const noexcept                { return rootNote.load (std::memory_order_relaxed); }
    int getMappedNote() const noexcept              { return mappedNote.load (std::memory_order_relaxed); }
    int getNumSampleLayers() const noexcept         { return numSampleLayers; }
    float getStartPosition() const noexcept         { return startPosition.load (std::memory_order_relaxed); }
    float getEndPosition() const noexcept           { return endPosition.load (std::memory_order_relaxed); }
    float getLoopStart() const noexcept             { return loopStart.load (std::memory_order_relaxed); }
    float getLoopEnd() const noexcept               { return loopEnd.load (std::memory_order_relaxed); }
    bool getLoopPositionSync() const noexcept       { return loopPositionSync.load (std::memory_order_relaxed); }
    juce::uint8 getLayerIndex() const noexcept      { return layerIndex; }

    /** The sample layers; empty only for a sound made without sample data. */
    int getNumLoadedSampleLayers() const noexcept   { return (int) sampleLayers.size(); }
    const QBSampleLayer& getSampleLayer (int index) const noexcept  { return sampleLayers[(size_t) index]; }
    QBSampleLayer& getSampleLayer (int index) noexcept              { return sampleLayers[(size_t) index]; }

    /** Whether a key and a 7-bit velocity fall in the ranges (key high end exclusive, velocity
        high end inclusive). */
    bool coversKey (int key) const noexcept;
    bool coversVelocity (int velocity) const noexcept;

    /** The octave index held within 0..4 and its offset in semitones. */
    static int octaveSemitones (int octaveIndex) noexcept;

    //==============================================================================
    // Per-note state, written by the engine on the audio thread.
    std::atomic<int> currentSampleLayer;
    std::atomic<int> legatoOffset { 0 };
    std::atomic<bool> previewed { false };
    std::atomic<bool> selected { false };
    std::atomic<bool> litUp { false };

    /** Held notes that touch the sound while the sound editor is open (never below 0). Kept on
        the sound so that lighting up allocates nothing on the audio thread. */
    std::atomic<int> litUpCount { 0 };

    // Fields without rules, written by the sound list and the editor (mostly under `lock`),
    // read by the voices and back-ends.
    std::atomic<int> selectedSampleLayer { 0 };
    std::atomic<juce::uint8> repitchMode { 0 };     // 0 resampling, 1 repitching back-end
    std::atomic<juce::uint8> formantMode { 0 };     // 1: the repitching back-end corrects formants
    std::atomic<bool> tempoSync { false };
    std::atomic<double> speedFactor { 1.0 };
    std::atomic<bool> loop { false };
    std::atomic<bool> pingPong { false };
    std::atomic<bool> reverse { false };
    std::atomic<int> volume { 100 };                // percent
    std::atomic<float> pan { 0.0f };                // -1 left to 1 right
    std::atomic<int> tune { 0 };                    // semitones
    std::atomic<float> fadeIn { 0.0f }, fadeOut { 0.0f }, loopCrossfade { 0.0f };
    std::atomic<float> zoomLeft { 0.0f }, zoomRight { 1.0f };

    // The engine's settings, copied into every sound under `lock`.
    std::atomic<float> fine { 0.0f };               // cents
    std::atomic<double> glide { 0.0 };              // seconds
    std::atomic<int> transpose { 0 };               // semitones
    std::atomic<int> octaveIndex { defaultOctaveIndex };
    std::atomic<QBVoiceMode> voiceMode { QBVoiceMode::Poly };

    juce::CriticalSection lock;

    //==============================================================================
    // Changes made by the sound list on the message thread.

    /** Sets the root note under the lock, held within 0..127. */
    void setRootNote (int note);

    /** Swaps in a new set of sample layers and hands back the old ones; the selected and the
        current sample layer stay within the new set. The caller holds the engine's note lock
        and has stopped every voice that plays this sound, so no voice reads a layer that moves. */
    void swapSampleLayers (std::vector<QBSampleLayer>& layers) noexcept;

    /** Makes the waveform thumbnail over the sound list's cache; its source is set later (see
        QBSoundsManager::handleAsyncUpdate). */
    void makeThumbnail (juce::AudioFormatManager& formatManager, juce::AudioThumbnailCache& cache);

    /** Drops the thumbnail, before the cache it lives in goes. */
    void releaseThumbnail();

    juce::AudioThumbnail* getThumbnail() const noexcept     { return thumbnail.get(); }

    /** The sample layer the thumbnail shows, -1 for none yet. Message thread. */
    int thumbnailLayer = -1;

    static constexpr int thumbnailFramesPerPoint = 256;

private:
    QBSamplerSound (QBSoundFilePool& pool, std::vector<QBSampleLayer> layers, int mappedNote, juce::uint8 layerIndex);

    /** The selected sample layer's length and whole frames per beat, or none without data. */
    struct BeatGrid
    {
        double length;
        double framesPerBeat;
    };
    std::optional<BeatGrid> getBeatGrid() const;

    /** Fits the loop in beats to the region after a start or end change; switches sync off
        when the region holds less than one beat. Called under the lock. */
    void fitLoopToRegionBeats();
    void switchLoopPositionSyncOff (const BeatGrid& grid);

    const juce::uint8 layerIndex;
    QBSoundFilePool* const pool = nullptr;
    std::vector<QBSampleLayer> sampleLayers;
    int numSampleLayers;   // changes only under the engine's note lock (swapSampleLayers)

    std::atomic<int> rootNote;
    std::atomic<int> mappedNote;
    std::atomic<int> keyRangeLow, keyRangeHigh;
    std::atomic<int> velocityRangeLow { 0 }, velocityRangeHigh { 127 };
    std::atomic<int> roundRobinLayer { 0 };
    std::atomic<int> sampleLayerOrder { 0 };
    std::atomic<float> startPosition { 0.0f };
    std::atomic<float> endPosition { 1.0f };
    std::atomic<float> loopStart { 0.0f };
    std::atomic<float> loopEnd { 1.0f };
    std::atomic<bool> loopPositionSync { false };
    juce::BigInteger noteSet;
    std::unique_ptr<juce::AudioThumbnail> thumbnail;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QBSamplerSound)
    JUCE_DECLARE_NON_COPYABLE (QBSamplerSound)
};
