/*
 * Locates the built bundle, scans it and creates instances from it, and reads this process's
 * thread names from Linux's /proc. No description is kept between calls, so creating an instance
 * scans the bundle afresh.
 */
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

    // Returned as a copy, because `found` deletes its descriptions when it goes out of scope.
    return *found.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> HostedPlugin::createInstance (double sampleRate, int blockSize, juce::String& error)
{
    juce::VST3PluginFormat format;
    return format.createInstanceFromDescription (describe(), sampleRate, blockSize, error);
}

juce::StringArray HostedPlugin::getThreadNames()
{
    juce::StringArray names;

    // Linux keeps a folder per thread here; trim() drops the newline that ends its comm file.
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        names.add (task.getChildFile ("comm").loadFileAsString().trim());

    return names;
}
