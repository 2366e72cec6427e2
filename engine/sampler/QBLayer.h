#pragma once

#include "core/qbr/ListenerList.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

class QBManager;
class QBAudioProcessorGraph;
class QBSamplerEngineMPE;
class QBChordEngine;
class QBArpEngine;

/**
    One of the four instrument layers: chord generator, arpeggiator, MPE sampler engine and
    effect chain, with its own active, solo, link, pan and volume settings.

    Threads: `processBlock` runs on the audio thread; setters run on the message thread (or the
    audio thread for controller mappings) under `lock`.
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

    QBLayer (QBManager* manager, juce::uint8 index);
    ~QBLayer();

    void prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels);

    /** Renders the layer into `buffer` (cleared by the caller) from the layers' MIDI; the MIDI
        the layer produces goes to `midiOut`. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, juce::MidiBuffer& midiOut);

    /** Back to the initial state: settings, sounds, chord generator, arpeggiator, effects. */
    void clear();

    void saveToXml (juce::XmlElement& element) const;
    void loadFromXml (const juce::XmlElement* element, const juce::String& groupName);

    juce::uint8 getIndex() const noexcept           { return index; }
    bool isActive() const noexcept                  { return active; }
    bool isSoloed() const noexcept                  { return solo; }
    bool isLinked() const noexcept                  { return link; }
    float getPan() const noexcept                   { return pan; }
    float getVolume() const noexcept                { return volume; }

    void setActive (bool shouldBeActive, bool fromHost);
    void setSolo (bool shouldBeSoloed, bool fromHost);

    QBAudioProcessorGraph& getEffectChain() noexcept    { return *effectChain; }
    QBSamplerEngineMPE& getSamplerEngine() noexcept     { return *samplerEngine; }
    QBArpEngine& getArpEngine() noexcept                { return *arpEngine; }
    QBChordEngine& getChordEngine() noexcept            { return *chordEngine; }

    void addListener (Listener* l)                  { listeners.add (l); }
    void removeListener (Listener* l)               { listeners.remove (l); }

private:
    QBManager* manager;
    const juce::uint8 index;

    std::unique_ptr<QBAudioProcessorGraph> effectChain;
    std::unique_ptr<QBSamplerEngineMPE> samplerEngine;
    std::unique_ptr<QBArpEngine> arpEngine;
    std::unique_ptr<QBChordEngine> chordEngine;

    bool active = true;
    bool solo = false;
    bool link = false;
    float pan = 0.0f;
    float volume = defaultVolume;
    double sampleRate = 44100.0;
    juce::CriticalSection lock;

    qbr::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (QBLayer)
};
