// Program changes through the host: a bank select and a program change in the MIDI of a block
// load a favourite or a pack's preset on the message thread, or restore the initial state.

#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
    juce::File presetsFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                   .getChildFile ("Quillbright/Brindlex/Presets");
    }

    /** The instrument's own state: the host keeps it as the component's part of its VST3 state. */
    std::unique_ptr<juce::XmlElement> stateOf (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock hostState;
        plugin.getStateInformation (hostState);
        const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        auto* component = head != nullptr ? head->getChildByName ("IComponent") : nullptr;
        juce::MemoryBlock state;

        if (component == nullptr || ! state.fromBase64Encoding (component->getAllSubText()))
            return {};

        return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    }

    /** The instance's state, made into a preset file of that name. */
    void savePresetOf (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        auto preset = stateOf (plugin);
        ASSERT_NE (preset, nullptr);
        preset->setTagName ("Quillbright.Brindlex_Preset");
        preset->removeAttribute ("preset");

        const auto file = presetsFolder().getChildFile ("User/" + name + ".qvset");
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (preset->writeTo (file));
    }

    /** One block whose MIDI selects a bank, then a program; then the message thread runs. */
    void sendProgramChange (juce::AudioPluginInstance& plugin, int bank, int program)
    {
        juce::AudioBuffer<float> buffer (plugin.getTotalNumOutputChannels(), 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 0, bank), 0);
        midi.addEvent (juce::MidiMessage::programChange (1, program), 1);
        plugin.processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    juce::String loadedPreset (juce::AudioPluginInstance& plugin)
    {
        const auto state = stateOf (plugin);
        return state != nullptr ? state->getStringAttribute ("preset") : juce::String ("(no state)");
    }
}

TEST (HostedBrindlex, ProgramChangesLoadFavouritesOrRestoreTheInitialState)
{
    juce::String error;

    {
        // Two presets that differ in layer 1's volume, made by an instance as a user would.
        auto maker = HostedPlugin::createInstance (44100.0, 256, error);
        ASSERT_NE (maker, nullptr) << error;
        maker->getParameters()[0]->setValueNotifyingHost (0.3f);    // VOLUME LAYER 1
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        savePresetOf (*maker, "Quiet");
        maker->getParameters()[0]->setValueNotifyingHost (0.9f);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        savePresetOf (*maker, "Loud");
    }

    // Favourites in set order: ULoud, then UQuiet; no packs.
    ASSERT_TRUE (presetsFolder().getChildFile ("library.kvx").replaceWithText (
        "<Quillbright.Brindlex_PresetLibrary v=\"1\" pv=\"1.2.1\">"
        "<Favorite><F>UQuiet</F><F>ULoud</F></Favorite><Packs/>"
        "</Quillbright.Brindlex_PresetLibrary>"));

    auto plugin = HostedPlugin::createInstance (44100.0, 256, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (44100.0, 256);
    auto& volume = *plugin->getParameters()[0];
    const auto defaultVolume = volume.getValue();

    sendProgramChange (*plugin, 0, 2);
    EXPECT_EQ (loadedPreset (*plugin), "UQuiet");
    EXPECT_NEAR (volume.getValue(), 0.3f, 1.0e-6f);

    sendProgramChange (*plugin, 0, 1);
    EXPECT_EQ (loadedPreset (*plugin), "ULoud") << "bank 0 program 1 is the first favourite";
    EXPECT_NEAR (volume.getValue(), 0.9f, 1.0e-6f);

    // No such pack, no such favourite: nothing happens.
    sendProgramChange (*plugin, 1, 1);
    sendProgramChange (*plugin, 0, 3);
    EXPECT_EQ (loadedPreset (*plugin), "ULoud");
    EXPECT_NEAR (volume.getValue(), 0.9f, 1.0e-6f);

    sendProgramChange (*plugin, 0, 0);
    EXPECT_EQ (loadedPreset (*plugin), "") << "program 0 is the initial state";
    EXPECT_NEAR (volume.getValue(), defaultVolume, 1.0e-6f);

    plugin->releaseResources();
}
