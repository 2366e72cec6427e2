#pragma once

#include "core/qbr/ListenerList.h"
#include "engine/sampler/QBGainPanStage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

class QBManager;
class QBAudioProcessorGraph;
class QBExposedParameter;

/**
    The master bus: owns the master effect chain and the gain-and-pan stage that applies the
    smoothed master volume and pan, both modulated by the four modulation engines.

    Threads: `processBlock` runs on the audio thread and reads volume and pan as atomics without
    the lock. The setters run on the message thread, the host's parameter thread or the audio
    thread (controller mappings) and serialise on `lock`; listener calls and host writes hop to
    the message thread.
*/
class QBMaster
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void masterVolumeChanged (float) {}
        virtual void masterPanChanged (float) {}
    };

    static constexpr float defaultVolume = 0.85f;

    explicit QBMaster (QBManager* manager);
    ~QBMaster();

    void prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels);

    /** Modulation, effect chain, then gain ramp, modulation panner and pan panner. */
    void processBlock (juce::AudioBuffer<float>& mainBus);

    float getVolume() const noexcept                { return volume.load (std::memory_order_relaxed); }
    float getPan() const noexcept                   { return pan.load (std::memory_order_relaxed); }

    /** Set the volume or pan; an equal value does nothing. Returns true when it changed. */
    bool setVolume (float newVolume, bool fromHost);
    bool setPan (float newPan, bool fromHost);

    QBExposedParameter* getVolumeMasterParameter();
    QBExposedParameter* getPanMasterParameter();

    QBAudioProcessorGraph& getEffectChain() noexcept    { return *effectChain; }
    QBGainPanStage& getGainPanStage() noexcept          { return gainPanStage; }

    /** Writes the element "Master" into `parent`. */
    void saveToXml (juce::XmlElement& parent) const;
    void loadFromXml (const juce::XmlElement* element);

    void addListener (Listener* l)                  { listeners.add (l); }
    void removeListener (Listener* l)               { listeners.remove (l); }

    juce::CriticalSection& getLock() noexcept       { return lock; }

private:
    void writeHostParameter (QBExposedParameter* parameter, float value, bool fromHost);

    QBManager* manager;
    std::atomic<float> volume { defaultVolume };
    std::atomic<float> pan { 0.0f };
    juce::CriticalSection lock;
    qbr::ListenerList<Listener> listeners;
    std::unique_ptr<QBAudioProcessorGraph> effectChain;
    QBGainPanStage gainPanStage;

    QBExposedParameter* volumeParameter = nullptr;
    QBExposedParameter* panParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QBMaster)
};
