/*
 * Tests how the instrument saves, loads and pastes its state, and what a host hears while a load
 * is running. Each test gets a new fixture with its own processor. The usual path is to change
 * settings, save them to a blob or an XML element, load that into the same or another processor,
 * and compare. To observe audio during a load, a listener on a layer's volume fires in the middle
 * of loadState and has a second thread play blocks there. Loads that may post messages are
 * followed by a short run of the message loop before results are read.
 */
#include "core/QBManager.h"
#include "engine/effects/QBAudioProcessorGraph.h"

#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "editor/framework/QBPopupController.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/performance/QBXYPadEngine.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/QBSamplerVoiceMPE.h"
#include "engine/sampler/QBSoundsManager.h"
#include "library/QBLibraryManager.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Used both to prepare the processor and to size the buffers handed to it, so the two stay in
// step.
constexpr int blockSize = 512;

/** Runs a function whenever a layer's volume changes: the point inside a load where the test
    plays host blocks. */
struct VolumeHook : public QBLayer::Listener
{
    // Calling an empty std::function would throw, hence the check. The action runs inside the
    // callback, so whatever changed the volume waits until it returns.
    void layerVolumeChanged (QBLayer*, float) override     { if (action) action(); }
    std::function<void()> action;
};

class InstrumentStateTest : public ::testing::Test
{
protected:
    void prepare (double sampleRate)
    {
        // prepareToPlay does not itself store the rate and block size in the JUCE base class. This
        // call does, and it comes first so that they are in place during preparation.
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    QBManager& manager()                { return processor->getManager(); }
    QBLayer& layer (int index)          { return manager().getLayer (index); }

    juce::MemoryBlock saveBlob (QBProcessor& p) const
    {
        juce::MemoryBlock blob;
        p.getStateInformation (blob);
        return blob;
    }

    std::unique_ptr<juce::XmlElement> saveXml (bool asPreset)
    {
        // saveState fills an element it is given, so the root tag has to be chosen here. The tag
        // and the flag are separate: a test below saves the full host content under the preset
        // tag.
        auto element = std::make_unique<juce::XmlElement> (asPreset ? "Quillbright.Brindlex_Preset" : "Quillbright.Brindlex_State");
        manager().saveState (*element, asPreset);
        return element;
    }

    /** Moves many settings away from their defaults. */
    void changeTheSound()
    {
        layer (0).setVolume (0.3f, true, false);
        layer (1).setPan (-0.4f, true, false);
        layer (2).setActive (false, false);
        layer (3).getSamplerEngine().setAttack (0.25f, true, false);
        layer (3).getSamplerEngine().setOctave (1, true, false);
        layer (1).getSamplerEngine().setVoiceMode (QBVoiceMode::Legato, true, false);
        manager().getMaster().setVolume (0.6f, false);
        manager().getMaster().setPan (0.2f, false);
        manager().setEditorSize (1200, 900);
        manager().getMidiManager().setMpePitchBendDepth (24);

        // Every chain with effects and values: a chain that was never given any holds no slot
        // elements, while a loaded one holds all four.
        std::vector<QBAudioProcessorGraph*> chains { &manager().getMaster().getEffectChain() };

        for (int i = 0; i < QBManager::numLayers; ++i)
            chains.push_back (&layer (i).getEffectChain());

        // Index 0 is the master chain, the rest are the layers. Slots wrap modulo 4: chain 3 gets
        // its chorus in slot 3, its delay in slot (3 + 2) % 4 = 1, and a RATE of 0.5 + 3 = 3.5.
        // Because positions and values vary, a chain loaded into the wrong place changes the saved
        // bytes.
        for (size_t i = 0; i < chains.size(); ++i)
        {
            chains[i]->rebuildSlots ((int) i % 4, effectChorus, true);
            chains[i]->rebuildSlots (((int) i + 2) % 4, effectDelay, true);
            chains[i]->setParameterValue ((int) i % 4, "RATE", 0.5f + (float) i, false, false);
            chains[i]->setSlotBypassed (3, true);
        }
    }

    /** A sound on the preview engine, held: the instrument plays something measurable. */
    void holdPreviewSound()
    {
        auto& engine = manager().getPreviewEngine();
        // The constant voice replaces the engine's own voices, so the level is steady and a fall
        // within a block points to the fade.
        engine.clearVoices();
        engine.addVoice (new ConstantVoice());

        QBSamplerSound::Ptr sound (new QBSamplerSound (0, 60, 0));
        sound->setKeyRange (0, 128);
        engine.getSounds().addSound (sound);
        // No note-off follows, so the sound lasts for as many blocks as a test plays. Key 60 lies
        // inside the key range set above.
        manager().getPreviewInstrument().noteOn (2, 60, juce::MPEValue::from7BitInt (100));
    }

    float playOneBlockPeak()
    {
        juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        // Largest absolute sample of the first channel; zero means that channel was silent.
        return buffer.getMagnitude (0, 0, blockSize);
    }

    // The order of these three members matters. Members are built from top to bottom and destroyed
    // in reverse, so the override and JUCE's initialisation are in place before createProcessor()
    // runs and are still there while the processor is torn down.
    const QBProgramKind::ScopedOverride plugIn { false };
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor = createProcessor();
};

// Keeps document order, so comparing the result checks the sequence of the children as well as
// their presence.
std::vector<juce::String> childTags (const juce::XmlElement& element)
{
    std::vector<juce::String> tags;

    for (auto* child : element.getChildIterator())
        tags.push_back (child->getTagName());

    return tags;
}

std::vector<juce::String> attributeNames (const juce::XmlElement& element)
{
    std::vector<juce::String> names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.push_back (element.getAttributeName (i));

    return names;
}

//==============================================================================
TEST_F (InstrumentStateTest, TheHostStateIsTheStateElementInTheFrameworksBlob)
{
    const auto blob = saveBlob (*processor);
    // Gives null when the data does not start with JUCE's binary XML header, hence the ASSERT
    // before xml is used.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);

    EXPECT_EQ (xml->getTagName(), "Quillbright.Brindlex_State");
    EXPECT_EQ (attributeNames (*xml), (std::vector<juce::String> { "v", "pv", "preset", "e-width", "e-height", "e-panel", "e-mapLines",
                                                                   "g0", "g1", "g2", "g3", "mpePitchBendDepth", "globalPitchBendDepth" }));
    EXPECT_EQ (xml->getStringAttribute ("v"), "1");
    EXPECT_EQ (xml->getStringAttribute ("pv"), "1.2.1");
    EXPECT_EQ (xml->getStringAttribute ("e-width"), "1024");
    EXPECT_EQ (xml->getStringAttribute ("e-mapLines"), "1");
    EXPECT_EQ (childTags (*xml), (std::vector<juce::String> { "Layers", "Engines", "ArpsManager", "Master", "MidiManager", "Midi", "XYPAD" }));

    auto* layers = xml->getChildByName ("Layers");
    ASSERT_EQ (layers->getNumChildElements(), 4);

    for (auto* l : layers->getChildIterator())
    {
        EXPECT_EQ (l->getTagName(), "L");
        // The dot belongs to the prefix, so a text starting with "331" would not pass.
        EXPECT_TRUE (l->getStringAttribute ("settings").startsWith ("33."));
        EXPECT_TRUE (l->getStringAttribute ("state").startsWith ("11."));
    }

    EXPECT_EQ (xml->getChildByName ("Engines")->getNumChildElements(), 4);
}

TEST_F (InstrumentStateTest, APresetLeavesOutTheHostsOwnParts)
{
    const auto xml = saveXml (true);
    // Compared with the host state, the preset attribute, the four e- attributes and the
    // MidiManager child are gone. Both pitch bend depths are still written; it is loading as a
    // preset that ignores them, as a later test shows.
    EXPECT_EQ (attributeNames (*xml), (std::vector<juce::String> { "v", "pv", "g0", "g1", "g2", "g3", "mpePitchBendDepth", "globalPitchBendDepth" }));
    EXPECT_EQ (childTags (*xml), (std::vector<juce::String> { "Layers", "Engines", "ArpsManager", "Master", "Midi", "XYPAD" }));
}

TEST_F (InstrumentStateTest, SavingLoadingAndSavingAgainGivesTheSameBytes)
{
    prepare (48000.0);
    changeTheSound();
    const auto first = saveBlob (*processor);

    auto other = createProcessor();
    other->setStateInformation (first.getData(), (int) first.getSize());
    EXPECT_EQ (saveBlob (*other), first);

    // Two saves could also match if a setting were missing from both, so a few loaded values are
    // checked directly.
    EXPECT_FLOAT_EQ (other->getManager().getLayer (0).getVolume(), 0.3f);
    EXPECT_EQ (other->getManager().getLayer (3).getSamplerEngine().getOctave(), 1);
    EXPECT_FLOAT_EQ (other->getManager().getMaster().getVolume(), 0.6f);

    // Loading over a processor that already holds these settings must replace them and not add to
    // them, for instance in the effect slots.
    processor->setStateInformation (first.getData(), (int) first.getSize());
    EXPECT_EQ (saveBlob (*processor), first);
}

TEST_F (InstrumentStateTest, ANewerFormatShowsTheMessageAndChangesNothing)
{
    for (const auto asPreset : { false, true })
    {
        SCOPED_TRACE (asPreset ? "preset" : "host state");
        auto fresh = createProcessor();
        auto& freshManager = fresh->getManager();

        changeTheSound();
        auto xml = saveXml (asPreset);
        xml->setAttribute ("v", "2");

        // Taken before the load. The XML comes from a processor with many changed settings, so
        // even a partial load would make the later bytes differ.
        const auto before = saveBlob (*fresh);
        freshManager.loadState (xml.get(), asPreset);
        // Gives messages posted by the load 20 ms to be handled before the popup queue is read.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        const auto& popups = freshManager.getPopupController().getPopupQueue();
        ASSERT_EQ (popups.size(), 1u);
        EXPECT_EQ (popups.front()->getType(), QBPopupType::newerVersion);
        EXPECT_EQ (saveBlob (*fresh), before);
    }
}

TEST_F (InstrumentStateTest, APresetNeverChangesTheEditorTheMidiDevicesOrThePitchBendDepths)
{
    auto source = createProcessor();
    auto& sourceManager = source->getManager();
    sourceManager.setEditorSize (1500, 1000);
    sourceManager.getMidiManager().setMpePitchBendDepth (12);
    sourceManager.getMidiManager().setGlobalPitchBendDepth (7);
    sourceManager.getMidiManager().setInputChannel (5);
    sourceManager.getLayer (0).setVolume (0.2f, true, false);

    // Everything a host state carries, offered as a preset.
    juce::XmlElement preset ("Quillbright.Brindlex_Preset");
    // Saving with asPreset false puts in the editor attributes and the MidiManager child that a
    // preset lacks, so the load below has to skip them itself.
    sourceManager.saveState (preset, false);
    // Differs from the 0 expected after the load, so applying it would be noticed.
    preset.setAttribute ("e-panel", 4);

    const auto pitchBend = manager().getMidiManager().getMpePitchBendDepth();
    const auto globalPitchBend = manager().getMidiManager().getGlobalPitchBendDepth();
    const auto inputChannel = manager().getMidiManager().getInputChannel();

    manager().loadState (&preset, true);

    // The one setting that must change. Without this check, a load that did nothing would pass the
    // whole test.
    EXPECT_FLOAT_EQ (layer (0).getVolume(), 0.2f);
    EXPECT_EQ (manager().getEditorWidth(), QBManager::defaultEditorWidth);
    EXPECT_EQ (manager().getEditorHeight(), QBManager::defaultEditorHeight);
    EXPECT_EQ (manager().getCurrentEditorPanel(), 0);
    EXPECT_EQ (manager().getMidiManager().getMpePitchBendDepth(), pitchBend);
    EXPECT_EQ (manager().getMidiManager().getGlobalPitchBendDepth(), globalPitchBend);
    EXPECT_EQ (manager().getMidiManager().getInputChannel(), inputChannel);
}

TEST_F (InstrumentStateTest, MissingPartsLeaveTheirObjectsAsTheyWere)
{
    changeTheSound();
    auto xml = saveXml (true);

    // Two layers only, no master.
    auto* layers = xml->getChildByName ("Layers");
    // Highest index first, because removing element 2 would move element 3 down to its place. The
    // true argument deletes the removed element.
    layers->removeChildElement (layers->getChildElement (3), true);
    layers->removeChildElement (layers->getChildElement (2), true);
    xml->removeChildElement (xml->getChildByName ("Master"), true);

    auto fresh = createProcessor();
    auto& m = fresh->getManager();
    m.getLayer (2).setPan (0.9f, true, false);
    m.getMaster().setVolume (0.1f, false);

    m.loadState (xml.get(), true);

    EXPECT_FLOAT_EQ (m.getLayer (0).getVolume(), 0.3f);
    EXPECT_FLOAT_EQ (m.getLayer (1).getPan(), -0.4f);
    EXPECT_FLOAT_EQ (m.getLayer (2).getPan(), 0.9f);
    // In the saved sound this layer was inactive and the next one had an attack of 0.25. With
    // their elements removed, the target must still be active and have an attack of 0.
    EXPECT_TRUE (m.getLayer (2).isActive());
    EXPECT_FLOAT_EQ (m.getLayer (3).getSamplerEngine().attack.load(), 0.0f);
    EXPECT_FLOAT_EQ (m.getMaster().getVolume(), 0.1f);
}

//==============================================================================
struct TailCase
{
    double sampleRate;
    int length;   // 0: none
};

TEST_F (InstrumentStateTest, TheFadeTailLastsFiftyMillisecondsWhenThatIsAtLeast512Samples)
{
    // Fifty milliseconds is the rate times 0.05: 44100 gives 2205 and 48000 gives 2400. 8000 gives
    // 400, which is below 512, so no tail is expected. The last two cases sit on either side of
    // the limit: 10230 gives 511.5, which must round up to 512 and count, while 10220 gives 511
    // and must not.
    for (const auto& [sampleRate, length] : { TailCase { 44100.0, 2205 }, TailCase { 48000.0, 2400 }, TailCase { 8000.0, 0 },
                                              TailCase { 10230.0, 512 }, TailCase { 10220.0, 0 } })
    {
        SCOPED_TRACE (sampleRate);
        auto& tail = processor->getFadeTail();
        // The reference is to the processor's own tail, so this wipes what the previous case left
        // there before a case that expects none.
        tail = {};
        prepare (sampleRate);
        processor->renderFadeTail();

        EXPECT_EQ (tail.active, length > 0);
        EXPECT_EQ (tail.buffer.getNumSamples(), length);
    }
}

/** What host blocks played while a preset load ran, one buffer per block. */
std::vector<juce::AudioBuffer<float>> playBlocksOnAnotherThread (QBProcessor& processor, int numBlocks)
{
    std::vector<juce::AudioBuffer<float>> blocks;

    // The thread writes to blocks by reference. That is sound because the caller does not touch
    // the vector until join() has returned, by which time the thread has ended.
    std::thread host ([&]
    {
        for (int b = 0; b < numBlocks; ++b)
        {
            juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), blockSize);
            juce::MidiBuffer midi;
            // Takes the callback lock for one block at a time, as a host does. The caller is
            // inside a load and waits for this thread, so the load must not be holding that lock
            // when its listener fires, or neither thread could go on.
            const juce::ScopedLock sl (processor.getCallbackLock());
            processor.processBlock (buffer, midi);
            blocks.push_back (std::move (buffer));
        }
    });

    host.join();
    return blocks;
}

TEST_F (InstrumentStateTest, HostBlocksDuringAPresetLoadPlayTheTailThenSilence)
{
    for (const auto& [sampleRate, length] : { TailCase { 48000.0, 2400 }, TailCase { 8000.0, 0 } })
    {
        SCOPED_TRACE (sampleRate);
        prepare (sampleRate);
        holdPreviewSound();
        ASSERT_GT (playOneBlockPeak(), 0.0f);

        auto preset = saveXml (true);
        // The state text is read before the volume moves to 0.5 on the next line. The loaded
        // volume then differs from the current one, which is what makes the listener fire.
        preset->getChildByName ("Layers")->getChildElement (0)->setAttribute ("state", layer (0).getStateBlockText());
        layer (0).setVolume (0.5f, false, false);   // the preset moves it back, which runs the hook

        // 6 blocks of 512 are 3072 samples, more than the 2400 of the longer tail. That tail
        // should end in block 4, after 2400 - 4 * 512 = 352 samples, so the end of the tail and
        // the silence after it are both covered.
        constexpr int numBlocks = 6;
        std::vector<juce::AudioBuffer<float>> played;
        VolumeHook hook;
        // The volume may change more than once during a load; the empty check lets the blocks play
        // at the first change and not again.
        hook.action = [&] { if (played.empty()) played = playBlocksOnAnotherThread (*processor, numBlocks); };
        layer (0).addListener (&hook);
        manager().loadState (preset.get(), true);
        layer (0).removeListener (&hook);

        ASSERT_EQ (played.size(), (size_t) numBlocks);

        for (int b = 0; b < numBlocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto k = b * blockSize + i;
                const auto sample = played[(size_t) b].getSample (0, i);

                if (k < length)
                    ASSERT_GT (sample, 0.0f) << "sample " << k;
                else
                    ASSERT_EQ (sample, 0.0f) << "sample " << k;
            }
        }

        // The held voice has a constant level, so a drop between the first and last sample of the
        // block comes from the fade.
        if (length > 0)
            EXPECT_GT (played[0].getSample (0, 0), played[0].getSample (0, blockSize - 1));   // fading out

        // After the load the instrument plays again.
        EXPECT_GT (playOneBlockPeak(), 0.0f);
    }
}

TEST_F (InstrumentStateTest, ATailThatWasNotPlayedToItsEndIsNeverResumedByALaterLoad)
{
    prepare (48000.0);
    holdPreviewSound();

    // A preset load during which no block runs leaves its whole tail unplayed.
    auto preset = saveXml (true);
    manager().loadState (preset.get(), true);
    EXPECT_FALSE (processor->getFadeTail().active);

    // A host-state load renders no tail: its blocks are silent.
    auto state = saveXml (false);
    state->getChildByName ("Layers")->getChildElement (0)->setAttribute ("state", layer (0).getStateBlockText());
    layer (0).setVolume (0.5f, false, false);

    // Had the unplayed 2400 samples been kept from the first load, they would be heard in these
    // two blocks of 1024 samples together.
    std::vector<juce::AudioBuffer<float>> played;
    VolumeHook hook;
    hook.action = [&] { if (played.empty()) played = playBlocksOnAnotherThread (*processor, 2); };
    layer (0).addListener (&hook);
    manager().loadState (state.get(), false);
    layer (0).removeListener (&hook);

    ASSERT_EQ (played.size(), 2u);

    for (const auto& block : played)
        for (int c = 0; c < block.getNumChannels(); ++c)
            EXPECT_EQ (block.getMagnitude (c, 0, blockSize), 0.0f);
}

//==============================================================================
TEST_F (InstrumentStateTest, PastingLayerThreeOntoLayerOneMovesItsModulations)
{
    // Target names count layers from 1 while the calls count from 0: "VOLUME LAYER 3" belongs to
    // layer (2), and pasting into index 0 concerns names ending in "LAYER 1".
    auto& volumeEngine = manager().getModulationEngine (1);
    auto& other = manager().getModulationEngine (2);

    volumeEngine.addModulationToParamsList ("VOLUME LAYER 3", { 0.5f, 0.1f, false }, true);
    volumeEngine.addModulationToParamsList ("PAN LAYER 1", { 1.0f, 0.0f, false }, true);
    other.addModulationToParamsList ("FINE LAYER 1", { 0.2f, 0.0f, false }, true);
    other.addModulationToParamsList ("VOLUME MASTER", { 0.2f, 0.0f, false }, true);
    other.addModulationToParamsList ("DELAY FEEDBACK 3 (2)", { 0.7f, 0.0f, true }, true);

    layer (2).setPan (0.3f, true, false);
    layer (2).getSamplerEngine().setRelease (0.4f, true, false);
    manager().saveLayerToXml (2);
    ASSERT_TRUE (manager().hasLayerClipboard());

    manager().loadLayerFromXml (0);

    EXPECT_FLOAT_EQ (layer (0).getPan(), 0.3f);
    EXPECT_FLOAT_EQ (layer (0).getSamplerEngine().release.load(), 0.4f);

    const auto targetsOf = [] (const QBModulationEngine& e)
    {
        std::vector<juce::String> targets;

        for (const auto& [name, target] : e.getModulationParamsList())
            targets.push_back (name);

        return targets;
    };

    // The paste drops the target layer's old entries, PAN LAYER 1 and FINE LAYER 1, and adds
    // VOLUME LAYER 1 beside its source. VOLUME MASTER and the delay feedback entry stay, and the
    // latter gains no counterpart.
    EXPECT_EQ (targetsOf (volumeEngine), (std::vector<juce::String> { "VOLUME LAYER 3", "VOLUME LAYER 1" }));
    EXPECT_EQ (targetsOf (other), (std::vector<juce::String> { "VOLUME MASTER", "DELAY FEEDBACK 3 (2)" }));
    // Index 1 is the entry added by the paste, which carries over the amount and range position of
    // VOLUME LAYER 3.
    EXPECT_FLOAT_EQ (volumeEngine.getModulationParamsList()[1].second.amount, 0.5f);
    EXPECT_FLOAT_EQ (volumeEngine.getModulationParamsList()[1].second.rangePosition, 0.1f);
    EXPECT_TRUE (targetsOf (manager().getModulationEngine (0)).empty());

    // A second paste adds nothing twice.
    manager().loadLayerFromXml (0);
    EXPECT_EQ (targetsOf (volumeEngine), (std::vector<juce::String> { "VOLUME LAYER 3", "VOLUME LAYER 1" }));
}

TEST_F (InstrumentStateTest, PastingBeforeAnyCopyDoesNothing)
{
    layer (0).setPan (0.7f, true, false);
    manager().loadLayerFromXml (0);
    EXPECT_FLOAT_EQ (layer (0).getPan(), 0.7f);
    EXPECT_FALSE (manager().hasLayerClipboard());
}

}

namespace
{

/** The last value a host heard of one parameter. */
struct LastReport : public juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float value) override  { last = value; }
    void parameterGestureChanged (int, bool) override       {}
    // Normalised parameter values lie between 0 and 1, so -1 shows that no report has arrived.
    float last = -1.0f;
};

TEST_F (InstrumentStateTest, ALoFiAtOneStepLoadedWithTheStateSilencesANoteInTheNextBlock)
{
    prepare (48000.0);

    // The state: layer 1's first slot holds a lo-fi effect at one step, all wet.
    auto source = createProcessor();
    auto& sourceChain = source->getManager().getLayer (0).getEffectChain();
    sourceChain.rebuildSlots (0, effectLoFi, true);
    sourceChain.setParameterValue (0, "BIT", 1.0f, false, false);
    sourceChain.setParameterValue (0, "DRY_WET", 1.0f, false, false);
    const auto blob = saveBlob (*source);

    processor->setStateInformation (blob.getData(), (int) blob.getSize());

    // A voice of constant level on layer 1 (the load replaced its sounds), played at once.
    auto& engine = layer (0).getSamplerEngine();
    // Has to come after setStateInformation, since a load replaces the layer's sounds and would
    // discard the one added here.
    engine.clearVoices();
    engine.addVoice (new ConstantVoice());
    QBSamplerSound::Ptr sound (new QBSamplerSound (0, 60, 0));
    sound->setKeyRange (0, 128);
    engine.getSounds().addSound (sound);

    const auto playNoteBlock = [this] (bool startNote)
    {
        juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;

        // Sent at sample 0, so the note is due from the very start of the block. It gets no
        // note-off, which lets a later block without a new note still hear it.
        if (startNote)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);

        processor->processBlock (buffer, midi);
        return buffer;
    };

    // The exact zero is required from the first sample on, so the loaded effect values must apply
    // at once and not glide in from earlier ones.
    const auto first = playNoteBlock (true);

    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (first.getMagnitude (c, 0, blockSize), 0.0f) << "channel " << c;

    // The note does sound: with the slot switched off it comes through.
    layer (0).getEffectChain().setSlotBypassed (0, true);
    EXPECT_GT (playNoteBlock (false).getMagnitude (0, 0, blockSize), 0.1f);
}

TEST_F (InstrumentStateTest, ALayerOutsideTheMovingPadKeepsItsLoadedVolumeWhenAHostThreadLoads)
{
    // The state: the pad on and moving over layers 1 to 3; layer 4 takes no part, at 0.6.
    auto source = createProcessor();
    auto& sourcePad = source->getManager().getXYPad();
    source->getManager().getLayer (3).setVolume (0.6f, true, false);
    sourcePad.setLayerEnabled (3, false);
    sourcePad.setActive (true);
    sourcePad.setMovementActive (true);
    juce::XmlElement state ("Quillbright.Brindlex_State");
    source->getManager().saveState (state, false);

    // Loading switches the pad on before the layers load: its mixing step sets all four volumes
    // (0.5 at the centre) and reports them; then layer 4 loads 0.6 while the movement runs.
    auto& volumeParameter = *processor->getParameters()[3];   // VOLUME LAYER 4
    LastReport host;
    volumeParameter.addListener (&host);

    // Joined at once, so the message thread is blocked while the load runs, and the load must be
    // able to finish without waiting for it. Messages it posts are handled in the dispatch loop
    // that follows.
    std::thread ([&] { manager().loadState (&state, false); }).join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_FLOAT_EQ (layer (3).getVolume(), 0.6f);
    EXPECT_FLOAT_EQ (volumeParameter.getValue(), 0.6f);
    EXPECT_FLOAT_EQ (host.last, 0.6f) << "the host was last told the loaded volume";

    // Saves again and loads into a new processor, which shows that 0.6 is also what gets stored
    // and not just what the layer and the host report.
    const auto saved = saveXml (false);
    auto reloaded = createProcessor();
    reloaded->getManager().loadState (saved.get(), false);
    EXPECT_FLOAT_EQ (reloaded->getManager().getLayer (3).getVolume(), 0.6f) << "the next save keeps it";

    // The listener is a local, while the parameter belongs to the fixture's processor and outlives
    // it, so it must be removed before the test returns.
    volumeParameter.removeListener (&host);
}

} // namespace
