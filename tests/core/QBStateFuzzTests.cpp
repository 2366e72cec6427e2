/*
 * Feeds damaged saved states and presets to a processor and checks that it still holds values in
 * range and plays finite audio. The fixture changes a few settings, then saves them once as a
 * binary blob and once as XML text, and the tests damage copies of these. Damage arrives through
 * setStateInformation or, for presets, through the manager's loadState. The range tests check
 * after each load and at the end reload the good blob to hear a note, while the two tests that
 * expect no change compare a fresh processor's saved bytes before and after.
 */
#include "core/QBManager.h"

#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/QBSamplerVoiceMPE.h"
#include "engine/sampler/QBSoundsManager.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Used both to prepare the processor and to size each buffer, so a block is never longer than the
// one announced.
constexpr int blockSize = 256;

/** Damaged states and presets: whatever arrives, the instance survives within its ranges and
    keeps playing. */
class StateFuzzTest : public ::testing::Test
{
protected:
    StateFuzzTest()
    {
        // prepareToPlay is only a callback in JUCE and does not record the rate and block size
        // itself, so they are set first.
        processor->setRateAndBufferSizeDetails (44100.0, blockSize);
        processor->prepareToPlay (44100.0, blockSize);

        // These calls must come before saveState, as the blob and the text are taken from the
        // manager once and not refreshed.
        auto& m = processor->getManager();
        m.getLayer (1).setVolume (0.4f, true, false);
        m.getLayer (2).getSamplerEngine().setDecay (0.6f, true, false);
        m.getMaster().setPan (-0.3f, false);
        m.setEditorSize (1100, 800);

        juce::XmlElement state ("Quillbright.Brindlex_State");
        m.saveState (state, false);
        juce::AudioProcessor::copyXmlToBinary (state, blob);
        stateText = state.toString();
    }

    /** Every value the instrument exposes lies within its range, and blocks come out finite. */
    ::testing::AssertionResult isSane()
    {
        auto& m = processor->getManager();

        for (int i = 0; i < QBManager::numLayers; ++i)
        {
            auto& l = m.getLayer (i);
            auto& e = l.getSamplerEngine();

            // The range is written as a negated "inside" test because every comparison with NaN is
            // false: a NaN volume fails `>= 0` and is reported, whereas `v < 0 || v > 1` would let
            // it pass.
            if (! (l.getVolume() >= 0.0f && l.getVolume() <= 1.0f && l.getPan() >= -1.0f && l.getPan() <= 1.0f))
                return ::testing::AssertionFailure() << "layer " << i << " level out of range";

            // The integer settings can be tested for "outside" directly, while fine tune and glide
            // are floats and keep the negated form that catches NaN.
            if ((int) e.getVoiceMode() > 2 || e.getOctave() < 0 || e.getOctave() > 4 || std::abs (e.getTranspose()) > 12
                || ! (std::abs (e.getFine()) <= 100.0f) || ! (e.getGlideAmount() >= 0.0f && e.getGlideAmount() <= 1.0f))
                return ::testing::AssertionFailure() << "engine " << i << " setting out of range";

            for (const auto v : { e.attack.load(), e.decay.load(), e.sustain.load(), e.release.load() })
                if (! (v >= 0.0f && v <= 1.0f))
                    return ::testing::AssertionFailure() << "engine " << i << " envelope out of range";
        }

        if (! (m.getMaster().getVolume() >= 0.0f && m.getMaster().getVolume() <= 1.0f))
            return ::testing::AssertionFailure() << "master volume out of range";

        if (m.getEditorWidth() <= 0 || m.getEditorHeight() <= 0 || m.getCurrentEditorPanel() < 0 || m.getCurrentEditorPanel() > 9)
            return ::testing::AssertionFailure() << "editor state out of range";

        // Sound settings in range are not enough, since a bad value could still spoil the
        // rendering, so a block with a note in it is played as well.
        juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        processor->processBlock (buffer, midi);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return ::testing::AssertionFailure() << "a block played a non-finite sample";

        return ::testing::AssertionSuccess();
    }

    /** After the good state is back, a held sound is heard. */
    ::testing::AssertionResult stillPlays()
    {
        // Reloading the good blob first means the check fails only if earlier damage left
        // something that a good state cannot repair.
        processor->setStateInformation (blob.getData(), (int) blob.getSize());

        auto& m = processor->getManager();
        auto& engine = m.getPreviewEngine();
        // The engine is cut down to one test voice and one sound, so hearing something does not
        // depend on a sample file being found.
        engine.clearVoices();
        engine.addVoice (new ConstantVoice());

        QBSamplerSound::Ptr sound (new QBSamplerSound (0, 60, 0));
        // Covers MIDI notes 0 to 127 whichever way the upper end is counted, so note 60 below is
        // sure to fall inside.
        sound->setKeyRange (0, 128);
        engine.getSounds().addSound (sound);
        // The note goes straight to the preview instrument and the MIDI buffer below stays empty.
        // Channel 2 is the first note channel of MPE's lower zone, where channel 1 is the master.
        m.getPreviewInstrument().noteOn (2, 60, juce::MPEValue::from7BitInt (100));

        juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        // Released after the block is rendered but before the result is judged, so neither return
        // leaves the note held.
        m.getPreviewInstrument().noteOff (2, 60, juce::MPEValue::from7BitInt (0));

        if (buffer.getMagnitude (0, 0, blockSize) > 0.0f)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "the instrument plays nothing";
    }

    // Text that no longer parses gives a null pointer and is dropped here; the caller's check then
    // runs on whatever the previous load left behind.
    void loadText (const juce::String& text, bool asPreset)
    {
        if (const auto xml = juce::parseXML (text))
        {
            if (asPreset)
            {
                // The text was saved with the state's root name, so the preset route renames the
                // root. Damage to that name is therefore overwritten and does not reach loadState.
                xml->setTagName ("Quillbright.Brindlex_Preset");
                processor->getManager().loadState (xml.get(), true);
            }
            else
            {
                // The state route packs the XML again, so the damage passes through
                // setStateInformation with a well-formed blob around it.
                juce::MemoryBlock damaged;
                juce::AudioProcessor::copyXmlToBinary (*xml, damaged);
                processor->setStateInformation (damaged.getData(), (int) damaged.getSize());
            }
        }
    }

    // Member order matters: the override and the JUCE initialiser must exist before
    // createProcessor runs, and being destroyed in reverse order they also outlive the processor.
    const QBProgramKind::ScopedOverride plugIn { false };
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    juce::MemoryBlock blob;
    juce::String stateText;
};

// Uses a fresh processor because the fixture's own already holds the good state, so a prefix
// wrongly accepted there could go unnoticed. For a 500-byte blob, lengths 0 to 498 are tried.
TEST_F (StateFuzzTest, EveryPrefixOfAStateLeavesTheSoundAsItWas)
{
    auto fresh = createProcessor();
    juce::MemoryBlock before;
    fresh->getStateInformation (before);

    // The last byte is the text's terminating zero: without it the text is still whole.
    for (size_t length = 0; length + 1 < blob.getSize(); ++length)
    {
        fresh->setStateInformation (blob.getData(), (int) length);

        juce::MemoryBlock after;
        fresh->getStateInformation (after);
        ASSERT_EQ (after, before) << "prefix of " << length << " bytes";
    }
}

TEST_F (StateFuzzTest, BitFlipsInAStateBlobNeverCrashAndKeepValuesInRange)
{
    // The fixed seed picks the same bits on every run, so a failing byte can be reproduced.
    juce::Random random (73021);   // printed on failure through the trace below

    for (size_t byte = 0; byte < blob.getSize(); ++byte)
    {
        // Copied anew for each byte, so exactly one bit differs from the good blob. The processor
        // is not reset, so each load lands on the result of the earlier ones.
        auto damaged = blob;
        const auto bit = random.nextInt (8);
        static_cast<juce::uint8*> (damaged.getData())[byte] ^= (juce::uint8) (1 << bit);

        SCOPED_TRACE ("byte " + std::to_string (byte) + " bit " + std::to_string (bit));
        processor->setStateInformation (damaged.getData(), (int) damaged.getSize());
        ASSERT_TRUE (isSane());
    }

    EXPECT_TRUE (stillPlays());
}

TEST_F (StateFuzzTest, BitFlipsInAPresetTextNeverCrashAndKeepValuesInRange)
{
    const auto utf8 = stateText.toStdString();

    // Steps of 3 with bit `i % 7` visit all seven low bits within 21 characters and never touch
    // the top bit. At i = 3, bit 3 turns the digit '1' (0x31) into '9' (0x39), which still parses
    // but changes the value.
    for (size_t i = 0; i < utf8.size(); i += 3)
    {
        auto damaged = utf8;
        damaged[i] = (char) (damaged[i] ^ (1 << (i % 7)));

        SCOPED_TRACE ("character " + std::to_string (i));
        loadText (juce::String::fromUTF8 (damaged.data(), (int) damaged.size()), true);
        ASSERT_TRUE (isSane());
    }

    EXPECT_TRUE (stillPlays());
}

TEST_F (StateFuzzTest, HandDamagedStatesAndPresetsAreIgnoredOrHeldWithinRange)
{
    const auto element = juce::parseXML (stateText);
    ASSERT_NE (element, nullptr);

    // Each edit damages one part of a good state.
    const std::vector<std::pair<const char*, std::function<void (juce::XmlElement&)>>> edits {
        { "negative block count", [] (juce::XmlElement& e) { e.getChildByName ("Layers")->getChildElement (0)->setAttribute ("settings", "-1.A"); } },
        { "huge block count", [] (juce::XmlElement& e) { e.getChildByName ("Layers")->getChildElement (1)->setAttribute ("settings", "99999999999.A"); } },
        { "block count past its text", [] (juce::XmlElement& e) { e.getChildByName ("Layers")->getChildElement (2)->setAttribute ("state", "4000.AAAA"); } },
        { "negative state count", [] (juce::XmlElement& e) { e.getChildByName ("Layers")->getChildElement (3)->setAttribute ("state", "-1.A"); } },
        { "foreign characters", [] (juce::XmlElement& e) { e.getChildByName ("Layers")->getChildElement (0)->setAttribute ("settings", "33.\xe2\x82\xac\xe2\x82\xac"); } },
        { "numbers as words", [] (juce::XmlElement& e) { e.setAttribute ("e-width", "wide"); e.setAttribute ("e-panel", "page"); e.setAttribute ("v", "one"); } },
        { "numbers out of range", [] (juce::XmlElement& e)
          {
              e.setAttribute ("e-width", "-5");
              // Larger than a 32-bit integer can hold, so limiting after the conversion sees an
              // already altered number.
              e.setAttribute ("e-height", "99999999999999");
              e.setAttribute ("e-panel", "77");
              e.setAttribute ("mpePitchBendDepth", "-3");
              e.setAttribute ("globalPitchBendDepth", "1000000");
              // Finite as a double but far above the largest float, about 3.4e38.
              e.getChildByName ("Master")->setAttribute ("volume", "1e300");
              e.getChildByName ("Master")->setAttribute ("pan", "nan");
          } },
        { "layers as text", [] (juce::XmlElement& e) { e.getChildByName ("Layers")->deleteAllChildElements(); e.getChildByName ("Layers")->addTextElement ("L L L L"); } },
        { "children renamed", [] (juce::XmlElement& e) { for (auto* c : e.getChildIterator()) c->setTagName ("X"); } },
        { "nothing inside", [] (juce::XmlElement& e) { e.deleteAllChildElements(); e.removeAllAttributes(); } },
        { "many layers", [] (juce::XmlElement& e) { for (int i = 0; i < 40; ++i) e.getChildByName ("Layers")->createNewChildElement ("L")->setAttribute ("state", "1.B"); } },
    };

    // Eleven edits by two routes make 22 loads, all into the same processor.
    for (const auto asPreset : { false, true })
    {
        for (const auto& [what, edit] : edits)
        {
            SCOPED_TRACE (std::string (what) + (asPreset ? " (preset)" : " (state)"));
            // A deep copy per edit: several edits remove or rename "Layers", and later ones would
            // then dereference a null child.
            auto damaged = std::make_unique<juce::XmlElement> (*element);
            edit (*damaged);
            loadText (damaged->toString(), asPreset);
            ASSERT_TRUE (isSane());
        }
    }

    // Blobs that are not the framework's XML blob, or whose root is another element.
    for (const auto* text : { "", "VC2!", "VC2!\xff\xff\xff\x7f<", "<Quillbright.Brindlex_State v=\"1\"/>" })
    {
        // strlen leaves out the terminating zero, so the empty text arrives as a valid pointer
        // with a size of zero.
        processor->setStateInformation (text, (int) std::strlen (text));
        ASSERT_TRUE (isSane()) << text;
    }

    juce::XmlElement otherRoot ("SomethingElse");
    // The parent takes ownership of the new copy. A complete good state now sits one level too
    // deep, under a foreign root.
    otherRoot.addChildElement (new juce::XmlElement (*element));
    juce::MemoryBlock otherBlob;
    juce::AudioProcessor::copyXmlToBinary (otherRoot, otherBlob);
    processor->setStateInformation (otherBlob.getData(), (int) otherBlob.getSize());
    EXPECT_TRUE (isSane());
    EXPECT_TRUE (stillPlays());
}

TEST_F (StateFuzzTest, ADamagedStateWithAnotherRootChangesNothing)
{
    auto fresh = createProcessor();
    juce::MemoryBlock before;
    fresh->getStateInformation (before);

    const auto element = juce::parseXML (stateText);
    // Only the root name changes and the contents stay good, so a difference in the saved bytes
    // would show that the name was not checked.
    element->setTagName ("Quillbright.Brindlex_Preset");
    juce::MemoryBlock presetBlob;
    juce::AudioProcessor::copyXmlToBinary (*element, presetBlob);
    fresh->setStateInformation (presetBlob.getData(), (int) presetBlob.getSize());

    juce::MemoryBlock after;
    fresh->getStateInformation (after);
    // Comparing bytes relies on an unchanged processor saving the same blob twice.
    EXPECT_EQ (after, before);
}

}
