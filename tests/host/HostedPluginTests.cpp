/*
 * Loads the built plug-in as a host would and checks what the host sees: description and buses,
 * parameters, saved state, editor, threads and exactly silent output. The tests get their own
 * instances from loadOrFail(), so no plug-in object is shared between them. Those that play call
 * prepareToPlay() and then hand the instance to playsOnlySilence() with the same block size. Where
 * the plug-in may have posted messages, a test runs the dispatch loop for a fixed time before it
 * looks at the result.
 */
#include "host/HostedPlugin.h"
#include "support/HostParameterNames.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Records a failure but still returns the null instance, since gtest's ASSERT macros can't be
    // used in a function that returns a value. Callers must therefore stop on null themselves
    // before using the result.
    std::unique_ptr<juce::AudioPluginInstance> loadOrFail (double sampleRate = 44100.0, int blockSize = 512)
    {
        juce::String error;
        auto instance = HostedPlugin::createInstance (sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    /** Plays `numBlocks` blocks with a note held over the first half; returns false at the first
        sample that is not exactly zero. */
    bool playsOnlySilence (juce::AudioPluginInstance& plugin, int blockSize, int numBlocks)
    {
        juce::AudioBuffer<float> buffer (plugin.getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;

        for (int block = 0; block < numBlocks; ++block)
        {
            // processBlock() may leave the plug-in's own output in the same MIDI buffer, and
            // without clearing it the note-on of block 0 would be sent again.
            midi.clear();

            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);

            // With 4 blocks of 512 samples the note ends in block 2 at sample 256, so the release
            // is played and checked too.
            if (block == numBlocks / 2)
                midi.addEvent (juce::MidiMessage::noteOff (1, 60), blockSize / 2);

            buffer.clear();
            plugin.processBlock (buffer, midi);

            // Negative zero compares equal to 0.0f and passes; NaN and infinity count as sound.
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)) || buffer.getSample (c, i) != 0.0f)
                        return false;
        }

        return true;
    }
}

TEST (HostedBrindlex, DescribesItselfToTheHost)
{
    // This description comes from scanning the bundle; the checks further down ask a running
    // instance.
    const auto description = HostedPlugin::describe();
    EXPECT_EQ (description.name, "Brindlex");
    EXPECT_EQ (description.manufacturerName, "Quillbright");
    EXPECT_TRUE (description.isInstrument);

    auto plugin = loadOrFail();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "Brindlex");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());
    EXPECT_TRUE (plugin->hasEditor());
    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_EQ (plugin->getBusCount (false), 5);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 10);
}

TEST (HostedBrindlex, PlaysExactSilenceAtEveryRateAndBlockSize)
{
    // One instance goes through all four combinations, so releasing it and preparing it again with
    // other settings is tested as well.
    auto plugin = loadOrFail();
    ASSERT_NE (plugin, nullptr);

    for (const auto sampleRate : { 44100.0, 48000.0 })
    {
        for (const auto blockSize : { 64, 512 })
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, " + juce::String (blockSize) + " samples");
            plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
            plugin->prepareToPlay (sampleRate, blockSize);
            // 40 blocks of 64 samples are 2560 samples, about 58 ms at 44.1 kHz, with the note-off
            // in block 20. A failure here doesn't stop the remaining combinations.
            EXPECT_TRUE (playsOnlySilence (*plugin, blockSize, 40));
            plugin->releaseResources();
        }
    }
}

TEST (HostedBrindlex, StateSurvivesSaveAndRestore)
{
    auto first = loadOrFail();
    auto second = loadOrFail();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    // Two empty blobs would compare equal below, so an empty one has to fail here.
    ASSERT_GT (saved.getSize(), 0u);

    second->setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock restored;
    second->getStateInformation (restored);
    EXPECT_EQ (saved, restored);

    // A damaged blob is ignored: the instance keeps its state and keeps playing.
    const char garbage[] = "not a state at all";
    second->setStateInformation (garbage, (int) sizeof (garbage));
    second->prepareToPlay (48000.0, 256);
    EXPECT_TRUE (playsOnlySilence (*second, 256, 4));
}

TEST (HostedBrindlex, UnloadsWithNoThreadLeftRunning)
{
    // The instance is destroyed when the lambda returns, after releaseResources(). An ASSERT in
    // here leaves only the lambda, not the test.
    const auto loadPlayAndUnload = []
    {
        auto plugin = loadOrFail();
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (48000.0, 512);
        EXPECT_TRUE (playsOnlySilence (*plugin, 512, 4));

        // The cache threads' names are too long for the kernel to keep; the pool's is not.
        EXPECT_TRUE (HostedPlugin::getThreadNames().contains ("Pool"));
        plugin->releaseResources();
    };

    // The first load starts the host's own helper threads, which stay for the process.
    loadPlayAndUnload();
    // Lets messages left over from unloading run before the threads are counted.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    const auto threadsBefore = HostedPlugin::getThreadNames();

    loadPlayAndUnload();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    const auto threadsAfter = HostedPlugin::getThreadNames();

    // Means something only because the lambda saw "Pool" while the plug-in was loaded; the name
    // must match exactly.
    EXPECT_FALSE (threadsAfter.contains ("Pool"));
    // Compared with the count after the first unload rather than with a fixed number, so the
    // host's lasting helper threads don't matter.
    EXPECT_EQ (threadsAfter.size(), threadsBefore.size()) << threadsAfter.joinIntoString (", ").toStdString();
}

TEST (HostedBrindlex, ListsItsOwnParametersFirstInTheirFixedOrder)
{
    auto plugin = loadOrFail();
    ASSERT_NE (plugin, nullptr);

    // The VST3 wrapper appends 2080 controller parameters, the bypass and, for the 128
    // programs, its program parameter after ours.
    const auto& parameters = plugin->getParameters();
    // The two ones are the bypass and the program parameter. A wrong total stops the test before
    // the loops below index into the list.
    ASSERT_EQ (parameters.size(), HostParameterNames::count + 2080 + 1 + 1);

    int controllerParameters = 0;

    // Starts after the plug-in's own parameters. The length limit of 1000 keeps names from being
    // cut short.
    for (int i = HostParameterNames::count; i < parameters.size(); ++i)
        controllerParameters += parameters[i]->getName (1000).startsWith ("MIDI CC") ? 1 : 0;

    EXPECT_EQ (controllerParameters, 2080);

    // Checked before the full list and without stopping, so a shifted order shows at several known
    // places, while the full comparison ends at its first mismatch.
    for (const auto& [index, name] : HostParameterNames::landmarks)
        EXPECT_EQ (parameters[index]->getName (1000), juce::String (name)) << "index " << index;

    const auto expected = HostParameterNames::expected();

    for (int i = 0; i < HostParameterNames::count; ++i)
        ASSERT_EQ (parameters[i]->getName (1000), expected[i]) << "index " << i;

    EXPECT_FLOAT_EQ (parameters[0]->getDefaultValue(), 0.75f);
    EXPECT_EQ (parameters[12]->getCurrentValueAsText(), "C");
    EXPECT_EQ (parameters[20]->getCurrentValueAsText(), "Poly");

    // Effect-slot defaults through their ranges, as the host sees them.
    const std::pair<const char*, float> effectDefaults[] {
        { "DELAY TIME_LEFT Master (1)", 0.4999f }, { "FILTER FREQUENCY Master (1)", 1.0f }, { "CHORUS RATE Master (1)", 0.1372f },
        { "PHASER FEEDBACK Master (1)", 0.75f },   { "NOISE TUNE Master (1)", 0.5f },      { "EQ HIGH_GAIN Master (1)", 0.4849f },
    };

    for (const auto& [name, value] : effectDefaults)
    {
        // indexOf() gives -1 for a missing name, which must not be used as an index.
        const auto index = expected.indexOf (name);
        ASSERT_GE (index, 0) << name;
        EXPECT_NEAR (parameters[index]->getDefaultValue(), value, 1.0e-4f) << name;
        // getText() formats the value passed in, not the current one, so the host reads a plain
        // "0.5" here whatever range lies behind it.
        EXPECT_EQ (parameters[index]->getText (0.5f, 100), "0.5") << name;
    }
}

TEST (HostedBrindlex, AStateSavedRestoredAndSavedAgainIsByteIdentical)
{
    auto first = loadOrFail();
    auto second = loadOrFail();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // Move a few settings the way a host does, then let the plug-in settle.
    const auto& parameters = first->getParameters();
    parameters[0]->setValueNotifyingHost (0.3f);    // VOLUME LAYER 1
    parameters[13]->setValueNotifyingHost (0.2f);   // PAN LAYER2
    parameters[21]->setValueNotifyingHost (0.5f);   // VOICE MODE 2: Legato
    parameters[43]->setValueNotifyingHost (0.6f);   // ATTACK LAYER 4
    parameters[56]->setValueNotifyingHost (0.5f);   // VOLUME MASTER
    // Gives changes that travel through the message thread time to arrive before the state is
    // read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    juce::MemoryBlock saved;
    first->getStateInformation (saved);

    second->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    juce::MemoryBlock restored;
    second->getStateInformation (restored);
    EXPECT_EQ (restored, saved);
    // Equal blobs alone wouldn't show that the loaded values reached the parameters the host
    // reads.
    EXPECT_EQ (second->getParameters()[21]->getCurrentValueAsText(), "Legato");
    EXPECT_NEAR (second->getParameters()[0]->getValue(), 0.3f, 1.0e-6f);

    // Loads the state over the instance that wrote it, which must not change a byte either.
    first->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    first->getStateInformation (again);
    EXPECT_EQ (again, saved);
}

TEST (HostedBrindlex, OpensAndClosesItsEditorAgainAndAgain)
{
    auto plugin = loadOrFail();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    // The second round shows that closing the first editor left nothing behind that prevents a new
    // one.
    for (int round = 0; round < 2; ++round)
    {
        // The caller owns the editor, which has to be deleted before its plug-in; declaring it
        // inside the loop ensures that even when an ASSERT leaves early.
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << round;
        EXPECT_EQ (plugin->getActiveEditor(), editor.get());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        editor.reset();
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    }

    // The instance plays on after its editor has gone.
    plugin->prepareToPlay (44100.0, 512);
    EXPECT_TRUE (playsOnlySilence (*plugin, 512, 4));
}
