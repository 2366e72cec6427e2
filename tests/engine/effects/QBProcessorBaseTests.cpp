/*
 * Checks what the effects' base class does when no derived effect overrides anything, so that a
 * new effect can rely on these defaults. A bare processor is built and asked for its properties,
 * then given audio and a MIDI event that must come through it. The static readers are tested apart
 * from any processor, since they need only an XML element.
 */
#include "engine/effects/QBProcessorBase.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

TEST (ProcessorBaseTest, ABareProcessorIsInertAndPassesAudioUnchanged)
{
    QBProcessorBase processor;

    EXPECT_EQ (processor.getName(), "");
    EXPECT_EQ (processor.getEffectType(), effectEmpty);
    EXPECT_FALSE (processor.hasEditor());
    EXPECT_EQ (processor.createEditor(), nullptr);
    EXPECT_EQ (processor.getNumPrograms(), 0);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    EXPECT_EQ (state.getSize(), 0u);

    juce::AudioBuffer<float> buffer (2, 257);
    // The fixed seed gives the same samples in every run. A length of 257 is one more than a power
    // of two, so work done in groups of 4 or 8 would have one sample left over.
    juce::Random random (1501);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

    // Processing works in place, so the reference copy has to be taken before it.
    const juce::AudioBuffer<float> input (buffer);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);

    processor.prepareToPlay (48000.0, 257);
    processor.processBlock (buffer, midi);
    processor.reset();

    // Compares bits rather than values: even a zero that changed its sign would fail.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        EXPECT_EQ (std::memcmp (buffer.getReadPointer (c), input.getReadPointer (c), sizeof (float) * 257), 0) << "channel " << c;

    EXPECT_EQ (midi.getNumEvents(), 1);
}

TEST (ProcessorBaseTest, ItsBusesAreStereoInputAndOutputEnabled)
{
    QBProcessorBase processor;

    // These stop the test on a wrong count, because the loop below dereferences bus 0 of each
    // direction.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);

    for (const auto isInput : { true, false })
    {
        auto* bus = processor.getBus (isInput, 0);
        EXPECT_EQ (bus->getName(), isInput ? "Input" : "Output");
        EXPECT_EQ (bus->getCurrentLayout(), juce::AudioChannelSet::stereo());
        EXPECT_TRUE (bus->isEnabled());
    }

    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

TEST (ProcessorBaseTest, SlotAttributesAreReadAsStoredTextOrTakeTheFallback)
{
    juce::XmlElement slot ("S");
    slot.setAttribute ("a", " 12abc");
    slot.setAttribute ("b", "-3");
    slot.setAttribute ("c", "abc");
    slot.setAttribute ("d", "0.25");
    slot.setAttribute ("e", "");

    struct WholeCase { const char* id; int expected; };

    // The fallback 7 is for a missing attribute only. Text that is present is read up to the first
    // character that cannot belong to a whole number, so " 12abc" gives 12, "0.25" gives 0 and
    // "abc" gives 0.
    for (const auto& c : { WholeCase { "a", 12 }, WholeCase { "b", -3 }, WholeCase { "c", 0 },
                           WholeCase { "d", 0 }, WholeCase { "e", 0 }, WholeCase { "missing", 7 } })
        EXPECT_EQ (QBProcessorBase::readWholeNumber (slot, c.id, 7), c.expected) << c.id;

    EXPECT_DOUBLE_EQ (QBProcessorBase::readNumber (slot, "d", 9.0), 0.25);
    EXPECT_DOUBLE_EQ (QBProcessorBase::readNumber (slot, "b", 9.0), -3.0);
    EXPECT_DOUBLE_EQ (QBProcessorBase::readNumber (slot, "missing", 9.0), 9.0);

    // Text that reads as infinite or not a number counts as missing and takes the fallback;
    // "1e999" is beyond the range of a double.
    for (const auto* nonFinite : { "inf", "-inf", "nan", "1e999" })
    {
        slot.setAttribute ("f", nonFinite);
        EXPECT_DOUBLE_EQ (QBProcessorBase::readNumber (slot, "f", 9.0), 9.0) << nonFinite;
    }

    struct SwitchCase { const char* text; bool expected; };

    for (const auto& c : { SwitchCase { "1", true }, SwitchCase { "true", true }, SwitchCase { " T", true },
                           SwitchCase { "yes", true }, SwitchCase { "Y", true }, SwitchCase { "0", false },
                           SwitchCase { "false", false }, SwitchCase { "no", false }, SwitchCase { "", false },
                           SwitchCase { "2", false } })
    {
        slot.setAttribute ("s", c.text);
        // The fallback is the opposite of the expected answer, so a reader that returned it for
        // stored text, even for an empty one, would fail.
        EXPECT_EQ (QBProcessorBase::readSwitch (slot, "s", ! c.expected), c.expected) << "\"" << c.text << "\"";
    }

    EXPECT_TRUE (QBProcessorBase::readSwitch (slot, "missing", true));
    EXPECT_FALSE (QBProcessorBase::readSwitch (slot, "missing", false));
}

} // namespace
