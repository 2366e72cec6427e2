// The XY pad's movement with four layers (free and synced) and one controller applied to the
// instrument with every mappable parameter of every slot of every chain mapped. The anchor,
// timed in the same loop, is one sine per sample of the block.

#include "AudioThread.h"
#include "BlockTimer.h"

#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "core/QBPlayhead.h"
#include "core/QBProgramKind.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/performance/QBMidiMappingsManager.h"
#include "engine/performance/QBXYPadEngine.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "support/TestProcessor.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

/** The anchor: a sine evaluated at every sample of the block. */
float sineBlock (float& phase)
{
    auto last = 0.0f;

    for (int i = 0; i < blockSize; ++i)
    {
        last = std::sin (6.2831855f * phase);
        phase += 1.0f / (float) sampleRate;
        phase -= phase >= 1.0f ? 1.0f : 0.0f;
    }

    return last;
}

/** A prepared plug-in processor. */
class Scene
{
public:
    Scene()
    {
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    QBManager& manager()    { return processor->getManager(); }

private:
    const QBProgramKind::ScopedOverride plugIn { false };
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor = createProcessor();
};

/** One block of the pad moving a "RandomMove" (the dearest shape) or a "CIRCLE" over four layers. */
void BM_XYPadMovement (benchmark::State& state)
{
    Scene scene;
    auto& pad = scene.manager().getXYPad();
    const auto synced = state.range (0) != 0;
    pad.setMovementSyncActive (synced);
    pad.setMovementShapeSelected (state.range (1) != 0 ? QBMovementShapes::RandomMove : QBMovementShapes::Circle);
    pad.setMovementFrequency (2.0f);
    pad.setActive (true);
    pad.setMovementActive (true);
    scene.manager().getPlayhead().playing = true;

    juce::AudioBuffer<float> buffer (2, blockSize);
    bench::BlockTimer timer, anchor;
    auto phase = 0.0f, sink = 0.0f;

    for (auto _ : state)
    {
        timer.time (state, [&] { pad.process (buffer); });
        anchor.time ([&] { sink += sineBlock (phase); });
        scene.manager().getPlayhead().samplePosition += blockSize;
    }

    benchmark::DoNotOptimize (sink);
    bench::reportAgainstAnchor (state, timer, anchor);
}

/** One controller value with every slot of every chain holding an effect and every mappable
    name of every slot tied to controller 20: `applied` 1 sends controller 20 (every parameter of
    the 20 slots written), 0 sends controller 21 (every name looked up, none applied). The value
    arrives on a thread of its own, as incoming MIDI does on the audio thread. */
void BM_ControllerEverySlotMapped (benchmark::State& state)
{
    Scene scene;
    auto& manager = scene.manager();
    auto& mappings = manager.getMidiManager().getMappingsManager();
    const juce::StringArray suffixes { " Master", " 1", " 2", " 3", " 4" };

    for (int slot = 0; slot < QBAudioProcessorGraph::numSlots; ++slot)
    {
        manager.getMaster().getEffectChain().rebuildSlots (slot, 1 + slot, true);

        for (int i = 0; i < QBManager::numLayers; ++i)
            manager.getLayer (i).getEffectChain().rebuildSlots (slot, 1 + (4 * (i + 1) + slot) % 11, true);
    }

    for (const auto& id : QBIds::compositeIds)
        for (const auto& suffix : suffixes)
            for (int slot = 1; slot <= QBAudioProcessorGraph::numSlots; ++slot)
            {
                mappings.learnMidiAssignment (id + suffix + " (" + juce::String (slot) + ")");
                mappings.processMidiMessage (juce::MidiMessage::controllerEvent (1, 20, 0));
            }

    const auto controller = state.range (0) != 0 ? 20 : 21;
    bench::AudioThread audio;
    bench::BlockTimer timer, anchor;
    auto phase = 0.0f, sink = 0.0f;
    auto value = 0;

    for (auto _ : state)
    {
        value = (value + 1) % 128;
        state.SetIterationTime (timer.record (audio.run ([&] { mappings.applyControllerValue (controller, value, false); })));
        anchor.time ([&] { sink += sineBlock (phase); });
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);   // the writes stored and reported meanwhile
    }

    benchmark::DoNotOptimize (sink);
    bench::reportAgainstAnchor (state, timer, anchor);
}

} // namespace

BENCHMARK (BM_XYPadMovement)->ArgNames ({ "synced", "randomMove" })->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 0, 1 })->Args ({ 1, 1 })
    ->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ControllerEverySlotMapped)->ArgName ("applied")->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMicrosecond);
