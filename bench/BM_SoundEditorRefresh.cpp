// The sound editor's refresh (`QBSoundEditor::updateView`), which runs after every notification
// of the shown sound list: for a layer with eight round-robin layers whose selected sound has
// eight sample layers, both layer rows full (16 buttons made, the old ones retired). The anchor
// is the same editor's refresh of a layer with one round-robin and one sample layer, timed in
// the same loop, so `x_anchor` is what full rows cost over the plainest refresh on any machine.

#include "BenchSampleFiles.h"
#include "BlockTimer.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBImages.h"
#include "editor/sounds/QBSoundEditor.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSoundsManager.h"
#include "support/HeadlessWindow.h"
#include "support/TestProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int fullLayers = 8;

/** One selected sound on the layer with `sampleLayers` sample layers, after `roundRobinLayers`
    round-robin layers were made. */
void fillLayer (QBSoundsManager& list, const juce::Array<juce::File>& files, int roundRobinLayers, int sampleLayers)
{
    while (list.getRoundRobinLayerCount() < roundRobinLayers)
        list.addRoundRobinLayer();

    QBSoundSettings settings;
    settings.entries.push_back ({ QBSampleLocation::fromFile (files[0]), 120 });
    list.setSelectSound (list.loadSoundFromFile (settings, 0, 0, false, false, false), false);

    for (int i = 1; i < sampleLayers; ++i)
        list.addSampleLayer (QBSampleLocation::fromFile (files[i]));
}

void BM_SoundEditorRefreshFullRows (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto images = QBImages::getOrCreate();
    auto processor = createProcessor();
    auto& manager = processor->getManager();
    const auto files = bench::getNoiseSamples ("sound-editor-layer-", fullLayers, 0.5, 1);

    constexpr int fullLayer = 0, plainLayer = 1;
    fillLayer (manager.getLayer (fullLayer).getSamplerEngine().getSounds(), files, fullLayers, fullLayers);
    fillLayer (manager.getLayer (plainLayer).getSamplerEngine().getSounds(), files, 1, 1);

    HeadlessWindow window (1014, 383);
    QBSoundEditor editor (&manager);
    window.addAndMakeVisible (editor);
    editor.setBounds (window.getLocalBounds());

    bench::BlockTimer timer, anchor;
    const auto refresh = [&] (int layer, bench::BlockTimer& into)
    {
        manager.setSoundEditorLayer (layer);
        return into.time ([&] { editor.updateView(); });
    };

    for (auto _ : state)
    {
        state.SetIterationTime (refresh (fullLayer, timer));
        refresh (plainLayer, anchor);

        // The retired buttons go on the message loop (untimed), as they do between notifications.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    refresh (fullLayer, timer);
    state.counters["buttons"] = (double) (editor.layerRows.roundRobinButtons.size() + editor.layerRows.sampleLayerButtons.size());
    bench::reportAgainstAnchor (state, timer, anchor);
}
} // namespace

BENCHMARK (BM_SoundEditorRefreshFullRows)->UseManualTime()->Unit (benchmark::kMicrosecond);
