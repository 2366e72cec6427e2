// A pack's samples compacted into "samples.qvsample": its preset plays the same audio through
// the host before and after, the sampler reading the sample out of the archive.

#include "host/HostedPlugin.h"

#include "library/QBSampleArchive.h"

#include <gtest/gtest.h>

namespace
{
    juce::File appData()    { return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Quillbright/Brindlex"); }
    juce::File documents()  { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Quillbright/Brindlex"); }
    juce::File beatPreset() { return appData().getChildFile ("Presets/Imported/Drums/Beat.qvset"); }

    /** A short decaying tone with some noise, well inside the preload buffers. */
    void writeKick (const juce::File& file)
    {
        juce::AudioBuffer<float> kick (1, 4000);
        juce::Random random (7);

        for (int i = 0; i < kick.getNumSamples(); ++i)
            kick.setSample (0, i, (float) (std::exp (-i / 800.0) * (0.6 * std::sin (i * 0.05) + 0.1 * (random.nextFloat() - 0.5))));

        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (kick, 0, kick.getNumSamples());
    }

    /** The state of a fresh instance as a preset whose first layer plays the kick. */
    void writeBeatPreset (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock hostState, state;
        plugin.getStateInformation (hostState);
        const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        ASSERT_NE (head, nullptr);
        ASSERT_TRUE (state.fromBase64Encoding (head->getChildByName ("IComponent")->getAllSubText()));
        auto preset = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        ASSERT_NE (preset, nullptr);

        preset->setTagName ("Quillbright.Brindlex_Preset");
        preset->removeAttribute ("preset");
        auto* sound = preset->getChildByName ("Layers")->getChildElement (0)->createNewChildElement ("Sounds")->createNewChildElement ("S");
        sound->setAttribute ("f0", "Imported Samples/Drums/kick.wav");

        ASSERT_TRUE (beatPreset().getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (preset->writeTo (beatPreset()));
    }

    /** Whether the instance's state plays the kick, from its file or its archive. */
    bool holdsTheKick (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock hostState, state;
        plugin.getStateInformation (hostState);
        const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

        if (head == nullptr || head->getChildByName ("IComponent") == nullptr
            || ! state.fromBase64Encoding (head->getChildByName ("IComponent")->getAllSubText()))
            return false;

        const auto instance = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        return instance != nullptr && instance->toString().contains ("kick.wav");
    }

    /** A new instance loads the first favourite by a program change and plays middle C. */
    juce::AudioBuffer<float> renderBeat()
    {
        juce::String error;
        auto plugin = HostedPlugin::createInstance (44100.0, 256, error);
        EXPECT_NE (plugin, nullptr) << error;

        if (plugin == nullptr)
            return {};

        plugin->prepareToPlay (44100.0, 256);
        juce::AudioBuffer<float> block (plugin->getTotalNumOutputChannels(), 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 0, 0), 0);
        midi.addEvent (juce::MidiMessage::programChange (1, 1), 1);
        plugin->processBlock (block, midi);

        // The preset loads on the message thread and its sample is preloaded in the background,
        // which may take a while on a loaded machine: until the kick has been read in, middle C
        // plays silence. Each silent try ends its note and lets the instance fall quiet, so the
        // try that sounds starts from the same state whatever came before it.
        for (int i = 0; i < 400 && ! holdsTheKick (*plugin); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        EXPECT_TRUE (holdsTheKick (*plugin)) << "the preset loaded";

        juce::AudioBuffer<float> rendered (2, 256 * 20);

        for (int attempt = 0; attempt < 40; ++attempt)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (attempt == 0 ? 500 : 250);
            rendered.clear();

            for (int b = 0; b < 20; ++b)
            {
                midi.clear();

                if (b == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

                block.clear();
                plugin->processBlock (block, midi);

                for (int channel = 0; channel < 2; ++channel)
                    rendered.copyFrom (channel, b * 256, block, channel, 0, 256);
            }

            if (rendered.getMagnitude (0, 0, rendered.getNumSamples()) > 0.0f)
                break;

            midi.clear();
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

            for (int b = 0; b < 40; ++b)
            {
                block.clear();
                plugin->processBlock (block, midi);
                midi.clear();
            }
        }

        plugin->releaseResources();
        return rendered;
    }
}

TEST (HostedBrindlex, APresetPlaysTheSameBeforeAndAfterItsPackSamplesAreCompacted)
{
    writeKick (documents().getChildFile ("Imported Samples/Drums/kick.wav"));

    {
        juce::String error;
        auto maker = HostedPlugin::createInstance (44100.0, 256, error);
        ASSERT_NE (maker, nullptr) << error;
        writeBeatPreset (*maker);
    }

    ASSERT_TRUE (appData().getChildFile ("Presets/library.kvx").replaceWithText (
        "<Quillbright.Brindlex_PresetLibrary v=\"1\" pv=\"1.2.1\">"
        "<Favorite><F>IDrums/Beat</F></Favorite><Packs/>"
        "</Quillbright.Brindlex_PresetLibrary>"));

    const auto plain = renderBeat();
    ASSERT_GT (plain.getMagnitude (0, 0, plain.getNumSamples()), 0.05f) << "the kick plays";

    const QBSampleArchive drums (documents(), "Drums");
    std::atomic<double> progress { 0.0 };
    ASSERT_TRUE (drums.archiveFiles (progress, {}));
    drums.rewriteSamplePaths (true, { beatPreset() }, {}, progress);
    ASSERT_FALSE (documents().getChildFile ("Imported Samples/Drums/kick.wav").exists());
    ASSERT_TRUE (beatPreset().loadFileAsString().contains ("Imported Samples/Drums/samples.qvsample/kick.wav"));

    const auto archived = renderBeat();

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < plain.getNumSamples(); ++i)
            ASSERT_EQ (archived.getSample (channel, i), plain.getSample (channel, i)) << "channel " << channel << ", frame " << i;
}
