// Groups changed from three threads at once: a host restoring layers, an import job storing and
// removing groups, the audio thread playing, while the message thread reads what the editor reads.

#include "library/QBGroupManager.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/SamplerTestSupport.h"
#include "library/QBLibraryManager.h"
#include "support/TestProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

/** A group file of one sound over the sample. */
std::unique_ptr<juce::XmlElement> groupOf (const juce::File& sample)
{
    auto root = std::make_unique<juce::XmlElement> ("Quillbright.Brindlex_Group");
    root->setAttribute ("gv", 1);
    root->createNewChildElement ("S")->setAttribute ("f0", sample.getFullPathName());
    return root;
}

/**
    The host thread loads groups into layer 1 as a state restore does, an import job stores
    and removes another group, and an audio thread renders blocks under the callback lock, while
    the message thread delivers the posted changes and reads the layers' groups and the list.
    Under ThreadSanitizer this checks that the list and the layers' references are only read and
    written under the manager's lock; without it, that every change lands and the last load wins.
*/
TEST (QBGroupManagerRaceTest, HostLoadsImportsAndAudioWhileTheEditorReads)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto processor = createProcessor();
    processor->prepareToPlay (48000.0, 256);
    auto& groups = processor->getManager().getLibraryManager().getGroupManager();
    const auto folder = groups.getGroupsFolder();
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory().wasOk());

    const auto samples = folder.getSiblingFile ("race samples");
    samples.createDirectory();

    for (const auto* name : { "A", "B" })
        ASSERT_TRUE (groupOf (samplertest::writeConstantWav (samples.getChildFile (juce::String (name) + ".wav"), 4800, 0.25f))
                         ->writeTo (folder.getChildFile (juce::String (name) + ".qvgrp")));

    groups.refreshGroupList();
    const auto imported = samplertest::writeConstantWav (samples.getChildFile ("C.wav"), 4800, 0.25f);

    constexpr int rounds = 30;
    std::atomic<int> finished { 0 };
    std::atomic<bool> stopAudio { false };

    std::thread host ([&]
    {
        for (int i = 0; i < rounds; ++i)
            groups.loadGroupWithName (i % 2 == 0 ? "GA" : "GB", 1);

        ++finished;
    });

    std::thread job ([&]
    {
        for (int i = 0; i < rounds; ++i)
        {
            auto element = groupOf (imported);
            element->setAttribute ("name", "GC");
            groups.addGroupFromElement (element.get());

            if (i % 3 == 2)
                groups.removeGroup ("GC");
        }

        ++finished;
    });

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), 256);
        juce::MidiBuffer midi;
        auto block = 0;

        while (! stopAudio)
        {
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (2, 60, 0.8f), 0);

            if (++block % 2 == 0)
                midi.addEvent (juce::MidiMessage::noteOff (2, 60), 128);

            const juce::ScopedLock sl (processor->getCallbackLock());
            processor->processBlock (buffer, midi);
        }
    });

    while (finished < 2)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        juce::ignoreUnused (groups.getGroupName (1), groups.isGroupTouched (1), groups.getGroupList().size());
    }

    host.join();
    job.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    stopAudio = true;
    audio.join();

    EXPECT_EQ (groups.getGroupName (1), "GB") << "the last load wins";
    EXPECT_FALSE (groups.isGroupTouched (1));
    EXPECT_EQ (groups.isGroupListed ("GC"), folder.getChildFile ("C.qvgrp").existsAsFile());
    EXPECT_EQ (processor->getManager().getLayer (1).getSamplerEngine().getSounds().getNumSounds(), 1);

    processor->releaseResources();
    folder.deleteRecursively();
    samples.deleteRecursively();
}

} // namespace
