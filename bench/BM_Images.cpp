// Building the shared image set: what the first processor of a process pays before it can open
// (every icon parsed, every picture decoded). The icons' and the pictures' shares are timed on
// their own in the same run, so their ratios to the whole hold on any machine.

#include "editor/framework/QBImages.h"

#include <QBResources.h>

#include <benchmark/benchmark.h>

namespace
{
int forEachResource (const char* suffix, const std::function<void (const char*, int)>& use)
{
    int count = 0;

    for (int i = 0; i < QBResources::namedResourceListSize; ++i)
    {
        if (! juce::String (QBResources::namedResourceList[i]).endsWithIgnoreCase (suffix))
            continue;

        int size = 0;
        const auto* data = QBResources::getNamedResource (QBResources::namedResourceList[i], size);
        use (data, size);
        ++count;
    }

    return count;
}

void BM_ImagesBuild (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    for (auto _ : state)
    {
        const QBImages images;
        benchmark::DoNotOptimize (images.getAll().size());
    }

    state.counters["pictures"] = (double) QBImages().getAll().size();
}

void BM_ImagesParseIcons (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    int count = 0;

    for (auto _ : state)
        count = forEachResource ("_svg", [] (const char* data, int size) {
            benchmark::DoNotOptimize (juce::Drawable::createFromImageData (data, (size_t) size));
        });

    state.counters["pictures"] = count;
}

void BM_ImagesDecodePictures (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    int count = 0;

    for (auto _ : state)
        count = forEachResource ("_png", [] (const char* data, int size) {
            benchmark::DoNotOptimize (juce::ImageFileFormat::loadFrom (data, (size_t) size));
        });

    state.counters["pictures"] = count;
}
} // namespace

BENCHMARK (BM_ImagesBuild)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ImagesParseIcons)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ImagesDecodePictures)->Unit (benchmark::kMillisecond);
