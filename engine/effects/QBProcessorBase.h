#pragma once

#include "core/QBEffectType.h"
#include "engine/effects/QBEffectParameterValues.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

/**
    The common base of every effect that an effect slot can hold. Each effect is one node of its
    chain's framework graph (`QBAudioProcessorGraph`), never a plug-in of its own: the base fixes
    the bus layout (stereo "Input" and "Output", enabled; the chain later gives both its own
    channel count) and answers every operation an effect does not need with an inert default, so
    a bare base passes audio through unchanged, has no editor, no programs and no state.

    An effect's settings live in its chain's slot element "S", never in a state blob of its own.
    The effect runs on fixed storage that holds them (`QBEffectParameterValues`): its own, or,
    once a chain places it in a slot, that slot's, which the chain's parameter writes (host
    automation, controllers and modulation) change from any thread without a lock.
    `updateParameters` has the storage take a slot element: nothing unless the element's "type"
    is the effect's own type; every attribute the element lacks gives the effect's default (its
    readers take that default). The effect takes its settings from the storage at the start of
    its next block when they changed (`takeParameterChange`), and in `prepareToPlay`; the
    constructor fixes every default, so a new effect sounds right before its first update.

    Threads: the framework graph calls `prepareToPlay` (message thread) and `processBlock` (audio
    thread, under the framework's callback lock). `updateParameters` runs on whichever thread
    applies an element (message thread, a state load's thread). `lock` is recursive: an effect
    whose settings are applied under it (the delay, the reverb, the noise generator) holds it
    while it applies values and around its processing; the others never take it on the audio
    thread. `dryWetMixer` belongs to the effects that offer a "DRY_WET" parameter; they ask for a
    new proportion (`setWetProportion`) and the audio thread alone touches the mixer
    (`processWetAndDry`).
*/
class QBProcessorBase : public juce::AudioProcessor
{
public:
    /** A bare processor of no effect type: named "", passing audio through unchanged. */
    QBProcessorBase();
    ~QBProcessorBase() override;

    /** The effect's identifier ("REVERB" ... "NOISE"); the bare base answers "". The chain keeps
        a slot's node, with its running state, while this equals the slot type's identifier. */
    const juce::String getName() const override;

    /** The effect type id this effect answers to in a slot element's "type". */
    QBEffectType getEffectType() const noexcept         { return effectType; }

    /** Has the effect's values take a slot element "S" whose "type" names this effect (see the
        class comment), then lets the effect apply them at once where it does so under its lock. */
    virtual void updateParameters (const juce::XmlElement& slot);

    /** The values the effect runs on. */
    QBEffectParameterValues& getParameterValues() noexcept                  { return *runningValues; }
    const QBEffectParameterValues& getParameterValues() const noexcept      { return *runningValues; }

    /** From now on the effect runs on `slotValues` (its slot's, kept by the chain), which start
        empty: the effect's defaults, until the chain applies the slot's element. Call before the
        effect first runs, on the thread that places it. */
    void runOnParameterValues (QBEffectParameterValues& slotValues) noexcept;

    juce::CriticalSection& getLock() noexcept           { return lock; }

    /** Has the effect stand at the values it was last given from its next block on, instead of
        gliding to them from wherever it stood. The chain asks for it when a slot is built,
        loaded or prepared: a glide from the defaults would let a note that starts at once hear
        them (a wet/dry mix moving from its default lets the dry signal through). Glides are for
        changes while playing. Any thread, after the values are applied. */
    void jumpToNewValues() noexcept;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    void reset() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // Readers of a slot element's attribute texts, each answering `fallback` when the
    // attribute is missing.

    /** A whole number from the leading digits (leading blanks and a sign allowed; text without
        leading digits gives 0): how "type" and "SlotNum" are read. */
    static int readWholeNumber (const juce::XmlElement& slot, const juce::Identifier& id, int fallback);

    /** A number, read as a double; a text that reads as infinite or not a number (damaged
        state) also gives `fallback`. */
    static double readNumber (const juce::XmlElement& slot, const juce::Identifier& id, double fallback);

    /** A switch: true when the first character that is not blank is 1, t, T, y or Y. */
    static bool readSwitch (const juce::XmlElement& slot, const juce::Identifier& id, bool fallback);

protected:
    /** The base of an effect of type `type`. */
    explicit QBProcessorBase (QBEffectType type);

    /** Whether a slot element's "type" names this effect (0, "EMPTY", when missing). */
    bool holdsThisEffect (const juce::XmlElement& slot) const;

    /** Whether the chain asked for a jump to the newest values since the last call: an
        effect's block asks once, at its start and before it takes its newest values
        (`takeParameterChange`), and then sets its own glides at them instead of moving them
        there, whether or not they changed since its last block. The mixer of the block's
        `processWetAndDry` then stands at its proportion too, so every effect with a "DRY_WET"
        asks at the start of each block. Audio thread. */
    bool takeJumpRequest() noexcept;

    /** Called by `updateParameters` once the values have taken an element, on that thread. An
        effect that applies its settings under `lock` applies them here at once. */
    virtual void parameterValuesUpdated() {}

    /** At the start of a block (audio thread) and in `prepareToPlay`: true, once, when the
        values changed since the last call and this effect still runs on them (a replaced
        effect's slot values belong to its successor). */
    bool takeParameterChange() noexcept;

    /** The samples over which the effects' parameter changes glide: half a millisecond. */
    static int glideLengthInSamples (double sampleRate) noexcept;

    /** Asks for a new wet proportion of `dryWetMixer` (held within 0 to 1). Any thread: the
        audio thread takes it at the start of its next `processWetAndDry`, and the mixer's own
        glide then moves to it (or it stands there at once after `jumpToNewValues`). */
    void setWetProportion (float proportion) noexcept;

    /** Prepares `dryWetMixer` for the rate, the largest block and the output channels, standing
        at the newest wet proportion. */
    void prepareDryWetMixer (double sampleRate, int maximumBlockSize);

    /** Has `makeWet` turn the first `maxChannels` channels of `buffer` (at most the prepared
        ones) into the wet signal and blends it with the dry one, in pieces no longer than the
        prepared block, which is what the mixer holds. `makeWet` takes each piece as a
        `juce::dsp::AudioBlock<float>`. Audio thread. */
    template <typename MakeWet>
    void processWetAndDry (juce::AudioBuffer<float>& buffer, int maxChannels, MakeWet&& makeWet)
    {
        takeNewWetProportion();

        const auto numChannels = (size_t) juce::jmin (buffer.getNumChannels(), mixerChannels, maxChannels);

        if (numChannels == 0)
            return;

        const auto whole = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, numChannels);
        const auto pieceLength = (size_t) mixerBlockSize;

        for (size_t start = 0; start < whole.getNumSamples(); start += pieceLength)
        {
            auto piece = whole.getSubBlock (start, juce::jmin (pieceLength, whole.getNumSamples() - start));
            dryWetMixer.pushDrySamples (piece);
            makeWet (piece);
            dryWetMixer.mixWetSamples (piece);
        }
    }

    juce::dsp::DryWetMixer<float> dryWetMixer;
    juce::CriticalSection lock;

private:
    void takeNewWetProportion() noexcept;

    const QBEffectType effectType;

    QBEffectParameterValues ownValues;
    QBEffectParameterValues* runningValues = &ownValues;
    juce::uint32 takenVersion = 0;

    std::atomic<float> newWetProportion { 1.0f };   // the mixer's own default
    std::atomic<bool> jumpRequested { false };
    bool mixerJumpPending = false;   // audio thread: the block's jump, for the mixer
    float appliedWetProportion = 1.0f;
    int mixerBlockSize = 512;
    int mixerChannels = 2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBProcessorBase)
};
