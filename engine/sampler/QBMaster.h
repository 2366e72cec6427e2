#pragma once

#include "core/qbr/ListenerList.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

class QBManager;
class QBAudioProcessorGraph;

/**
    The master bus: the master effect chain and the smoothed, modulated master gain and pan.
    `processBlock` runs on the audio thread; setters on the message thread under `lock`.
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
    void processBlock (juce::AudioBuffer<float>& mainBus, juce::MidiBuffer& midi);

    float getVolume() const noexcept                { return volume; }
    float getPan() const noexcept                   { return pan; }

    /** Sets the master volume; returns true when it changed. */
    bool setVolume (float newVolume, bool fromHost);

    QBAudioProcessorGraph& getEffectChain() noexcept    { return *effectChain; }

    void saveToXml (juce::XmlElement& parent) const;
    void loadFromXml (const juce::XmlElement* element);

    void addListener (Listener* l)                  { listeners.add (l); }
    void removeListener (Listener* l)               { listeners.remove (l); }

    juce::CriticalSection& getLock() noexcept       { return lock; }

private:
    QBManager* manager;
    std::unique_ptr<QBAudioProcessorGraph> effectChain;

    float volume = defaultVolume;
    float pan = 0.0f;
    juce::CriticalSection lock;

    qbr::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (QBMaster)
};
