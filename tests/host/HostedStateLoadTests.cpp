// A host setting the state with no editor open: the load runs on the host's thread, off the
// instrument's own message thread, while the reports it posts to the host run there.

#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    /** The host's wrapper around the instrument's state, and that state. */
    struct HostState
    {
        std::unique_ptr<juce::XmlElement> wrapper, instrument;
    };

    HostState readState (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock blob, state;
        plugin.getStateInformation (blob);

        HostState result;
        result.wrapper = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        auto* component = result.wrapper != nullptr ? result.wrapper->getChildByName ("IComponent") : nullptr;

        if (component != nullptr && state.fromBase64Encoding (component->getAllSubText()))
            result.instrument = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());

        return result;
    }

    /** The host's blob for an instrument state, in the wrapper the host wrote. */
    juce::MemoryBlock blobOf (const juce::XmlElement& wrapper, const juce::XmlElement& instrument)
    {
        juce::MemoryBlock state, blob;
        juce::AudioProcessor::copyXmlToBinary (instrument, state);

        juce::XmlElement host (wrapper);
        auto* component = host.getChildByName ("IComponent");
        component->deleteAllTextElements();
        component->addTextElement (state.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary (host, blob);
        return blob;
    }

    juce::MemoryBlock decoded (const juce::XmlElement& element)
    {
        juce::MemoryBlock block;
        EXPECT_TRUE (block.fromBase64Encoding (element.getStringAttribute ("state")));
        return block;
    }

    /** A layer's stored volume: the float at byte 7 of its state block. */
    float storedVolume (const juce::XmlElement& instrument, int layer)
    {
        const auto block = decoded (*instrument.getChildByName ("Layers")->getChildElement (layer));
        float volume = -1.0f;

        if (block.getSize() >= 11)
            std::memcpy (&volume, static_cast<const char*> (block.getData()) + 7, 4);

        return volume;
    }

    /** Gives every modulation engine its own shape, loop length and motion, from `offset`. */
    void setEngineChoices (juce::XmlElement& instrument, int offset)
    {
        auto* engines = instrument.getChildByName ("Engines");

        for (int e = 0; e < 4; ++e)
        {
            auto* engine = engines->getChildElement (e);
            auto block = decoded (*engine);
            ASSERT_GE (block.getSize(), 8u);
            block[0] = (char) ((e + offset) % 6);   // shape
            block[6] = (char) ((e + offset) % 9);   // loop length
            block[7] = (char) ((e + offset) % 3);   // motion
            engine->setAttribute ("state", block.toBase64Encoding());
        }
    }

    void letTheInstrumentSettle (juce::AudioPluginInstance& plugin)
    {
        // The instrument's message thread delivers what the load posted; two blocks carry the
        // host's answers back into it, as a playing host's would.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        juce::AudioBuffer<float> buffer (plugin.getTotalNumOutputChannels(), 512);
        juce::MidiBuffer midi;

        for (int block = 0; block < 2; ++block)
        {
            buffer.clear();
            plugin.processBlock (buffer, midi);
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
}

TEST (HostedBrindlex, ALayerOutsideTheMovingPadKeepsItsVolumeThroughStateLoadsWithNoEditor)
{
    juce::String error;
    auto plugin = HostedPlugin::createInstance (44100.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (44100.0, 512);

    // Layer 4 at 0.6; state A has the pad off, state B the pad on and moving over layers 1 to 3.
    auto& parameters = plugin->getParameters();
    parameters[3]->setValueNotifyingHost (0.6f);   // VOLUME LAYER 4
    letTheInstrumentSettle (*plugin);

    const auto state = readState (*plugin);
    ASSERT_NE (state.instrument, nullptr);
    ASSERT_FLOAT_EQ (storedVolume (*state.instrument, 3), 0.6f);

    auto padOff = *state.instrument;
    setEngineChoices (padOff, 1);

    auto padMoving = *state.instrument;
    setEngineChoices (padMoving, 2);
    auto* pad = padMoving.getChildByName ("XYPAD");
    ASSERT_NE (pad, nullptr);
    pad->setAttribute ("active", 1);
    pad->setAttribute ("movementActive", 1);
    pad->setAttribute ("layerEnabled3", 0);
    pad->setAttribute ("distance", 0.3);
    pad->setAttribute ("angle", 1.0);

    const auto blobA = blobOf (*state.wrapper, padOff);
    const auto blobB = blobOf (*state.wrapper, padMoving);
    const float steps[] { 0.11111111f, 0.33333334f, 0.16666667f };   // loop length, motion, shape

    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        plugin->setStateInformation (blobA.getData(), (int) blobA.getSize());
        letTheInstrumentSettle (*plugin);
        plugin->setStateInformation (blobB.getData(), (int) blobB.getSize());
        letTheInstrumentSettle (*plugin);

        EXPECT_FLOAT_EQ (parameters[3]->getValue(), 0.6f) << "what the host reads";
        const auto saved = readState (*plugin);
        ASSERT_NE (saved.instrument, nullptr);
        EXPECT_FLOAT_EQ (storedVolume (*saved.instrument, 3), 0.6f) << "what plays and is saved";

        // Every choice of the engines reads the centre of its band.
        for (int kind = 0; kind < 3; ++kind)
        {
            for (int e = 0; e < 4; ++e)
            {
                const auto choice = (e + 2) % (kind == 0 ? 9 : kind == 1 ? 3 : 6);
                const auto index = 70 + 4 * kind + e;
                EXPECT_FLOAT_EQ (parameters[index]->getValue(), ((float) choice + 0.5f) * steps[kind])
                    << parameters[index]->getName (100);
            }
        }

        if (::testing::Test::HasFailure())
            break;
    }

    plugin->releaseResources();
}
