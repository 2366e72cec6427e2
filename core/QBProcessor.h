#pragma once

#include "core/QBManager.h"
#include "core/QBPlayhead.h"
#include "core/qbr/RealtimeAsyncUpdater.h"
#include "engine/sampler/QBLevelMeter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

class QBImages;

/**
    The instrument's one audio processor. Every deliverable creates it through
    `createPluginFilter`; all engine objects live in its `QBManager`.

    Threads: the block processing runs on the audio thread under the framework's callback lock.
    It never waits for `stateLock`: while a state or preset load holds it, blocks only play the
    fade tail. Program changes arrive on the audio thread and are applied on the message thread.
    All scratch memory is sized in `prepareToPlay`; a block allocates nothing.
*/
class QBProcessor : public juce::AudioProcessor,
                    private qbr::RealtimeAsyncUpdater
{
public:
    static constexpr int numLayers = QBManager::numLayers;
    static constexpr int numPrograms = 128;
    static constexpr float previewGainFactor = 0.75f;
    static constexpr float silentLevelDb = QBLevelMeter::silentLevelDb;

    /** A rendered, faded-out piece of the old sound, played while a load holds the state lock. */
    struct FadeTail
    {
        bool active = false;
        int readPosition = 0;
        juce::AudioBuffer<float> buffer;
    };

    QBProcessor();
    ~QBProcessor() override;

    /** The CLAP entry creates a processor only for the instrument's own identifier. */
    static bool isOwnPluginIdentifier (const char* pluginIdentifier);

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    double getTailLengthSeconds() const override        { return 0.0; }
    bool acceptsMidi() const override                   { return true; }
    bool producesMidi() const override                  { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override                     { return true; }
    int getNumPrograms() override                       { return numPrograms; }
    int getCurrentProgram() override                    { return currentProgram.load(); }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** The block processing; `isRenderingFadeTail` is true only when a preset load renders the
        fade tail through it. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages, bool isRenderingFadeTail);

    /** Renders 50 ms of the current sound, faded out, into the fade tail. Called by a preset load
        while it holds the callback lock and the state lock. */
    void renderFadeTail();

    QBManager& getManager() noexcept                    { return manager; }
    QBPlayhead& getPlayhead() noexcept                  { return playhead; }
    juce::CriticalSection& getStateLock() noexcept      { return stateLock; }
    FadeTail& getFadeTail() noexcept                    { return fadeTail; }
    /** The main output's levels in dB, published by the audio thread for the master meter. */
    float getOutputLevelLeft() const noexcept           { return outputLevelLeft.getLevel(); }
    float getOutputLevelRight() const noexcept          { return outputLevelRight.getLevel(); }
    int getPendingBank() const noexcept                 { return pendingBank.load(); }

    /** The MIDI of the last block, as sorted for the engines. */
    const juce::MidiBuffer& getPlayedMidi() const noexcept          { return playedMidi; }
    const juce::MidiBuffer& getShiftedPlayedMidi() const noexcept   { return shiftedPlayedMidi; }
    const juce::MidiBuffer& getOtherMidi() const noexcept           { return otherMidi; }

private:
    struct BusChannels
    {
        int firstChannel = 0;
        int numChannels = 0;    // 0 when the bus is missing or disabled
    };

    static BusesProperties instrumentBuses();
    BusChannels getOutputBusChannels (int busIndex) const;
    void readHostTransport();
    void playFadeTail (juce::AudioBuffer<float>& buffer, int startOffset, int numSamples);
    void sortIncomingMidi (const juce::MidiBuffer& midiMessages, int startOffset);
    void renderLayer (int layerIndex, juce::AudioBuffer<float>& buffer, BusChannels mainBus, int startOffset, int numSamples, bool anySolo);
    void writeHostMidiOutput (juce::MidiBuffer& midiMessages, int numSamples);
    void addPreview (BusChannels mainBus, int startOffset, int numSamples);
    void updateOutputMeters (int numChannels);
    void handleAsyncUpdate() override;

    static void appendEvents (juce::MidiBuffer& destination, const juce::MidiBuffer& source, int numSamples);

    std::shared_ptr<QBImages> images;
    QBPlayhead playhead;
    QBManager manager;

    juce::AudioBuffer<float> mainBusView;
    juce::AudioBuffer<float> layerScratch;
    juce::AudioBuffer<float> layerView;
    juce::AudioBuffer<float> monoScratch;
    juce::AudioBuffer<float> previewBuffer;

    juce::CriticalSection stateLock;
    std::atomic<int> pendingBank { -1 };
    std::atomic<int> currentProgram { 0 };
    FadeTail fadeTail;

    // They fall at once: the master meter smooths nothing itself.
    QBLevelMeter outputLevelLeft;
    QBLevelMeter outputLevelRight;

    juce::MidiBuffer otherMidi, playedMidi, shiftedPlayedMidi, layerMidi;
    std::array<juce::MidiBuffer, numLayers> layerMidiOut;
    juce::MidiBuffer noMidi;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBProcessor)
};
