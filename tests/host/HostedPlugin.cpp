#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

juce::File HostedPlugin::getBundle()
{
    // The plug-in binary lies in Brindlex.vst3/Contents/<architecture>-linux.
    return juce::File (BRINDLEX_VST3_BINARY_FOLDER).getParentDirectory().getParentDirectory();
}

juce::PluginDescription HostedPlugin::describe()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, getBundle().getFullPathName());

    if (found.isEmpty())
    {
        ADD_FAILURE() << "no plug-in found in " << getBundle().getFullPathName();
        return {};
    }

    return *found.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> HostedPlugin::createInstance (double sampleRate, int blockSize, juce::String& error)
{
    juce::VST3PluginFormat format;
    return format.createInstanceFromDescription (describe(), sampleRate, blockSize, error);
}

std::unique_ptr<juce::XmlElement> HostedPlugin::getInstrumentState (juce::AudioPluginInstance& plugin)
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

bool HostedPlugin::waitForPreset (juce::AudioPluginInstance& plugin, const juce::String& preset, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (;;)
    {
        const auto state = getInstrumentState (plugin);

        if (state != nullptr && state->getStringAttribute ("preset") == preset)
            return true;

        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
}

juce::StringArray HostedPlugin::getThreadNames()
{
    juce::StringArray names;

    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        names.add (task.getChildFile ("comm").loadFileAsString().trim());

    return names;
}
