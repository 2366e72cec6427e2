// Effect parameter writes that arrive on the audio thread, at 48 kHz in blocks of 128 frames, in
// a plug-in instance whose 20 effect slots hold effects (every type in turn):
// - HostAutomation: the host sets four effect parameters before every block, as the VST3
//   wrapper delivers automation inside its process call, then the block runs.
// - MappedControllers: blocks carrying 1 or 32 messages of a controller mapped to an effect
//   parameter, each a new value.
// Both run on a thread of their own, as a host's audio thread, against the anchor of the same
// instance's block without the writes, timed in the same loop on the same thread. The message
// thread stores and reports the writes between blocks, outside the timing.

#include "AudioThread.h"
#include "BlockTimer.h"

#include "core/QBExposedParameter.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/performance/QBMidiMappingsManager.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "support/EffectChains.h"
#include "support/TestProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

/** A prepared plug-in instance with an effect in every slot of its five chains. */
class FilledInstrument
{
public:
    FilledInstrument()
    {
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        output.setSize (processor->getTotalNumOutputChannels(), blockSize);

        fillEveryEffectSlot (manager());
    }

    QBExposedParameter& parameter (const juce::String& name)   { return findEffectHostParameter (manager(), name); }

    void block (juce::MidiBuffer& midi)     { processor->processBlock (output, midi); }

    /** What the message thread does meanwhile: stores and reports the writes. */
    static void letTheMessageThreadRun()    { juce::MessageManager::getInstance()->runDispatchLoopUntil (0); }

    QBManager& manager()                    { return processor->getManager(); }

private:
    const QBProgramKind::ScopedOverride plugIn { false };
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    juce::AudioBuffer<float> output;
};

void BM_HostAutomation (benchmark::State& state)
{
    FilledInstrument instrument;
    std::vector<QBExposedParameter*> automated;

    for (const auto* name : { "DELAY FEEDBACK Master (2)", "FILTER FREQUENCY 3 (3)", "COMPRESSOR THRESHOLD 2 (1)", "PHASER RATE 4 (2)" })
        automated.push_back (&instrument.parameter (name));

    bench::AudioThread audio;
    bench::BlockTimer timer, anchor;
    juce::MidiBuffer none;
    int block = 0;

    for (auto _ : state)
    {
        const auto seconds = audio.run ([&]
        {
            for (size_t i = 0; i < automated.size(); ++i)
                automated[i]->setValue (0.5f + 0.4f * std::sin (0.05f * (float) (block + (int) i)));

            instrument.block (none);
        });

        state.SetIterationTime (timer.record (seconds));
        anchor.record (audio.run ([&] { instrument.block (none); }));

        if (++block % 8 == 0)
            FilledInstrument::letTheMessageThreadRun();
    }

    bench::reportAgainstAnchor (state, timer, anchor);
}

void BM_MappedControllers (benchmark::State& state)
{
    FilledInstrument instrument;
    const auto messagesPerBlock = (int) state.range (0);
    auto& mappings = instrument.manager().getMidiManager().getMappingsManager();
    mappings.learnMidiAssignment ("CHORUS DEPTH 1 (2)");
    mappings.processMidiMessage (juce::MidiMessage::controllerEvent (1, 20, 0));

    bench::AudioThread audio;
    bench::BlockTimer timer, anchor;
    juce::MidiBuffer controllers, none;
    controllers.ensureSize (2048);
    int block = 0;

    for (auto _ : state)
    {
        controllers.clear();

        for (int i = 0; i < messagesPerBlock; ++i)
            controllers.addEvent (juce::MidiMessage::controllerEvent (1, 20, (block * 7 + i) % 128), i * blockSize / messagesPerBlock);

        state.SetIterationTime (timer.record (audio.run ([&] { instrument.block (controllers); })));
        anchor.record (audio.run ([&] { instrument.block (none); }));

        if (++block % 8 == 0)
            FilledInstrument::letTheMessageThreadRun();
    }

    bench::reportAgainstAnchor (state, timer, anchor);
}

} // namespace

BENCHMARK (BM_HostAutomation)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_MappedControllers)->ArgName ("messages")->Arg (1)->Arg (32)->UseManualTime()->Unit (benchmark::kMicrosecond);
