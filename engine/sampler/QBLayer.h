#pragma once

#include "core/QBExposedParameter.h"
#include "core/qbr/ListenerList.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/sampler/QBGainPanStage.h"
#include "engine/sampler/QBLevelMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>

class QBManager;
class QBAudioProcessorGraph;
class QBSamplerEngineMPE;
class QBChordEngine;
class QBArpEngine;
class QBExposedParameter;

/**
    One of the four instrument layers: owns its effect chain, MPE sampler engine, arpeggiator,
    chord generator and gain-and-pan stage, and keeps its mixer settings (active, solo, link,
    pan, volume), its mono glide value and two level meters.

    Threads: `processBlock` runs on the audio thread and takes no layer lock; it reads the mixer
    values as atomics and holds the engine's note lock (and, for the pitch offset, the engine
    lock) only while it writes the glide note and the pitch offset into the voices. `prepareToPlay` runs while no block runs. The setters run on the message thread, the
    host's parameter thread or the audio thread (controller mappings, the XY pad) and serialise on
    the recursive `lock`, which they release while they copy a change to the linked layers, so
    two layers' locks are never held together. Listener calls go through `listeners` (queued when
    not on the message thread); host writes through `QBManager::setExposedParameterValue`.
*/
class QBLayer
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void layerActiveChanged (QBLayer*, bool) {}
        virtual void layerSoloChanged (QBLayer*, bool) {}
        virtual void layerLinkChanged (QBLayer*, bool) {}
        virtual void layerPanChanged (QBLayer*, float) {}
        virtual void layerVolumeChanged (QBLayer*, float) {}
    };

    static constexpr float defaultVolume = 0.75f;
    static constexpr float silentLevelDb = QBLevelMeter::silentLevelDb;
    static constexpr double meterFallSeconds = 0.2;
    static constexpr int stateBlockSize = 11;

    QBLayer (QBManager* manager, juce::uint8 index);
    ~QBLayer();

    void prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels);

    /** Renders one block into `buffer` (cleared by the caller). `inputMidi` is a working copy of
        the block's MIDI for the layers; `layerMidi` (cleared by the caller) receives the MIDI the
        layer plays, which the processor sends to the layer's MIDI output. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& inputMidi, juce::MidiBuffer& layerMidi);

    /** Back to the default sound: engine, effect slots, chord generator, arpeggiator, solo,
        link, pan and volume. The active flag stays. */
    void clear();

    void saveToXml (juce::XmlElement& element) const;
    void loadFromXml (const juce::XmlElement* element, const juce::String& groupName);

    /** The 11-byte state block as stored text, and its reader (false, changing nothing, for
        text that does not decode). */
    juce::String getStateBlockText() const;
    bool applyStateBlockText (const juce::String& text);

    void setActive (bool shouldBeActive, bool fromHost);
    void setSolo (bool shouldBeSoloed, bool fromHost);
    void setLink (bool shouldBeLinked, bool fromHost);
    void setPan (float newPan, bool propagate, bool fromHost);
    void setVolume (float newVolume, bool propagate, bool fromHost);

    juce::uint8 getIndex() const noexcept           { return index; }
    bool isActive() const noexcept                  { return active.load (std::memory_order_relaxed); }
    bool isSoloed() const noexcept                  { return solo.load (std::memory_order_relaxed); }
    bool isLinked() const noexcept                  { return link.load (std::memory_order_relaxed); }
    float getPan() const noexcept                   { return pan.load (std::memory_order_relaxed); }
    float getVolume() const noexcept                { return volume.load (std::memory_order_relaxed); }
    /** The smoothed output levels in dB, published by the audio thread for the meters. */
    float getLeftLevel() const noexcept             { return leftMeter.getLevel(); }
    float getRightLevel() const noexcept            { return rightMeter.getLevel(); }

    /** The mono glide note; the engine sets its target, the layer advances it once per block. */
    juce::SmoothedValue<float>& getGlide() noexcept { return glide; }

    QBExposedParameter* getVolumeParameter();
    QBExposedParameter* getActiveParameter();
    QBExposedParameter* getSoloParameter();
    QBExposedParameter* getPanParameter();
    QBExposedParameter* getLinkParameter();

    /** The pan as users read it: "C", or "L"/"R" and round (|pan| x 50). */
    static juce::String panToText (float panValue);

    /** A 0..1 level shown and typed in percent ("75"); the layers' and the master's volume. */
    static QBExposedParameter::Description makeLevelDescription (juce::String name, float defaultValue,
                                                           std::function<void (float)> set, std::function<float()> get);

    /** A pan of -1..1 held as 0..1, shown and typed as "L25", "C" or "R50". */
    static QBExposedParameter::Description makePanDescription (juce::String name,
                                                         std::function<void (float)> setPan, std::function<float()> getPan);

    QBAudioProcessorGraph& getEffectChain() noexcept    { return *effectChain; }
    QBSamplerEngineMPE& getSamplerEngine() noexcept     { return *samplerEngine; }
    QBArpEngine& getArpEngine() noexcept                { return *arpEngine; }
    QBChordEngine& getChordEngine() noexcept            { return *chordEngine; }
    QBGainPanStage& getGainPanStage() noexcept          { return gainPanStage; }

    void addListener (Listener* l)                  { listeners.add (l); }
    void removeListener (Listener* l)               { listeners.remove (l); }
    qbr::ListenerList<Listener>& getListeners() noexcept    { return listeners; }

private:
    void writeHostParameter (QBExposedParameter* parameter, float value, bool fromHost);
    void notifySolo();
    void runMidiStages (juce::MidiBuffer& inputMidi, juce::MidiBuffer& layerMidi, int numSamples);
    void advanceGlide();
    void writePitchOffset (float cents);
    void updateMeters (const juce::AudioBuffer<float>& buffer);

    juce::SmoothedValue<float> glide;
    QBManager* manager;
    const juce::uint8 index;

    std::unique_ptr<QBAudioProcessorGraph> effectChain;
    std::unique_ptr<QBSamplerEngineMPE> samplerEngine;
    std::unique_ptr<QBArpEngine> arpEngine;
    std::unique_ptr<QBChordEngine> chordEngine;
    QBGainPanStage gainPanStage;

    std::atomic<bool> active { true };
    std::atomic<bool> solo { false };
    std::atomic<bool> link { false };
    std::atomic<float> pan { 0.0f };
    std::atomic<float> volume { defaultVolume };

    QBLevelMeter leftMeter;
    QBLevelMeter rightMeter;

    juce::CriticalSection lock;
    qbr::ListenerList<Listener> listeners;
    double sampleRate = 44100.0;

    QBExposedParameter* volumeParameter = nullptr;
    QBExposedParameter* activeParameter = nullptr;
    QBExposedParameter* soloParameter = nullptr;
    QBExposedParameter* panParameter = nullptr;
    QBExposedParameter* linkParameter = nullptr;

    juce::dsp::ProcessSpec spec { 44100.0, 0, 2 };
    juce::dsp::Panner<float> stepPanner;

    // Modulation targets, named and looked up once so that the block builds and hashes no text.
    const QBModulationEngine::TargetKey volumeTarget, panTarget, octaveTarget, transposeTarget, fineTarget;

    JUCE_DECLARE_NON_COPYABLE (QBLayer)
};
