#pragma once

#include "core/QBEffectType.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

/**
    The common base of every effect that an effect slot can hold. Each effect is one node of its
    chain's framework graph (`QBAudioProcessorGraph`), never a plug-in of its own: the base fixes
    the bus layout (stereo "Input" and "Output", enabled; the chain later gives both its own
    channel count) and answers every operation an effect does not need with an inert default, so
    a bare base passes audio through unchanged, has no editor, no programs and no state.

    An effect's settings live in its chain's slot element "S", never in a state blob of its own.
    `updateParameters` applies such an element: it does nothing unless the element's "type" is
    the effect's own type, and every attribute the element lacks gives the effect's default (the
    readers below take that default). The constructor fixes every default, so a new effect sounds
    right before its first update.

    Threads: the framework graph calls `prepareToPlay` (message thread) and `processBlock` (audio
    thread, under the framework's callback lock). The parameter updater runs on whichever thread
    writes a parameter (message, audio or host thread). `lock` is recursive: an effect holds it
    while it applies values, and around its processing where a block must never see a
    half-applied change. `dryWetMixer` belongs to the effects that offer a "DRY_WET" parameter.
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

    /** Applies the values stored in a slot element "S" (see the class comment). The bare base
        and an effect without parameters have nothing to apply. */
    virtual void updateParameters (const juce::XmlElement& slot);

    juce::CriticalSection& getLock() noexcept           { return lock; }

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

    /** A number, read as a double. */
    static double readNumber (const juce::XmlElement& slot, const juce::Identifier& id, double fallback);

    /** A switch: true when the first character that is not blank is 1, t, T, y or Y. */
    static bool readSwitch (const juce::XmlElement& slot, const juce::Identifier& id, bool fallback);

protected:
    /** The base of an effect of type `type`. */
    explicit QBProcessorBase (QBEffectType type);

    /** Whether a slot element's "type" names this effect (0, "EMPTY", when missing). */
    bool holdsThisEffect (const juce::XmlElement& slot) const;

    juce::dsp::DryWetMixer<float> dryWetMixer;
    juce::CriticalSection lock;

private:
    const QBEffectType effectType;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBProcessorBase)
};
