// The sound editor's mapping area in editors of 1024 x 768 and 1266 x 950: the keyboard strip
// idle and with held notes; the grid empty, with one- and two-layer sounds and a selection,
// zoomed in, and previewing three dragged files in drop bands 0, 3 and 13.

#include "SnapshotRegistry.h"
#include "SnapshotSheet.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/sounds/QBSoundsMappingsEditor.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSoundsManager.h"
#include "support/HeadlessWindow.h"

#include <functional>

namespace
{
/** The mappings editor's size in each editor: what the sound editor page leaves it. */
const juce::Point<int> mappingAreaSizes[] { { 1014, 280 }, { 1254, 347 } };

/** A short quiet WAV file in the tool's scratch folder. */
juce::File writeSample (const juce::String& name)
{
    // An existing file is deleted first, because a JUCE file stream opens at the end of a file and
    // would append to it. The audio is 4410 silent samples, a tenth of a second at 44100 Hz.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("brindlex-mapping-snapshots");
    folder.createDirectory();
    const auto file = folder.getChildFile (name);
    file.deleteFile();

    juce::AudioBuffer<float> audio (1, 4410);
    audio.clear();
    juce::WavAudioFormat format;

    // The writer is destroyed at the end of this statement, which completes the file before it is
    // returned.
    if (auto out = std::unique_ptr<juce::AudioFormatWriter> (format.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0)))
        out->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());

    return file;
}

// Each name becomes one entry of the same sound, so two names make a two-layer sound. The root and
// mapped notes are the lowest key: keys 55 to 67 give root 55.
QBSamplerSound* addSound (QBSoundsManager& sounds, int low, int high, int vlo, int vhi, const juce::StringArray& names)
{
    QBSoundSettings settings;

    for (const auto& name : names)
        settings.entries.push_back ({ QBSampleLocation::fromFile (writeSample (name)), 120 });

    settings.rootNote = settings.mappedNote = low;
    settings.keyRangeLow = low;
    settings.keyRangeHigh = high;
    settings.velocityRangeLow = vlo;
    settings.velocityRangeHigh = vhi;
    return sounds.loadSoundFromFile (settings, 0, 0, false, false, false);
}

/** Layer 1's mappings editor at a size, in a window, prepared by `prepare`; `area` picks the part. */
juce::Image renderMappings (juce::Point<int> size, const std::function<void (QBSoundsMappingsEditor&)>& prepare,
                            const std::function<juce::Rectangle<int> (QBSoundsMappingsEditor&)>& area = {})
{
    auto& manager = SnapshotRegistry::getProcessor().getManager();
    HeadlessWindow window (size.x, size.y);
    QBSoundsMappingsEditor mappings (manager);
    window.addAndMakeVisible (mappings);
    mappings.setBounds (0, 0, size.x, size.y);
    mappings.updateKeyboardRange (false);
    prepare (mappings);

    // Without an `area` function the whole editor is drawn.
    const auto part = area ? area (mappings) : mappings.getLocalBounds();
    return mappings.createComponentSnapshot (part, true, 1.0f);
}

// Sheets share this layer, so each one starts from no sounds and the default key range.
void resetLayer (QBManager& manager)
{
    auto& engine = manager.getLayer (0).getSamplerEngine();
    engine.getSounds().clearSounds();
    engine.setKeyboardRangeMin (QBSamplerEngineMPE::defaultKeyboardRangeMin);
    engine.setKeyboardRangeMax (QBSamplerEngineMPE::defaultKeyboardRangeMax);
}

juce::Image mappingKeyboard()
{
    auto& manager = SnapshotRegistry::getProcessor().getManager();
    auto& midi = manager.getMidiManager();
    resetLayer (manager);
    SnapshotSheet sheet ({ "1024 x 768 editor", "1266 x 950 editor" }, 1060, 70);
    const auto keysOnly = [] (QBSoundsMappingsEditor& m) { return m.keyboard->getBounds(); };

    sheet.addRow ("range 39 to 86, nothing sounding");

    for (const auto& size : mappingAreaSizes)
        sheet.addCell (renderMappings (size, [] (QBSoundsMappingsEditor&) {}, keysOnly));

    sheet.addRow ("C3 sounding twice, E3 and the top key D5 once, G3 pressed");

    for (const auto& size : mappingAreaSizes)
    {
        // The notes start once the editor exists. Channels 2 and 3 both play note 60, which makes
        // C3 sound twice; note 67 goes through the separate keyboard state instead.
        sheet.addCell (renderMappings (size, [&] (QBSoundsMappingsEditor&)
        {
            auto& input = midi.getInputInstrument();
            input.noteOn (2, 60, juce::MPEValue::from7BitInt (100));
            input.noteOn (3, 60, juce::MPEValue::from7BitInt (100));
            input.noteOn (4, 64, juce::MPEValue::from7BitInt (100));
            input.noteOn (5, 86, juce::MPEValue::from7BitInt (100));
            midi.getKeyboardState().noteOn (1, 67, 1.0f);
        }, keysOnly));

        // The notes belong to the shared instrument and outlast the editor, so both sources are
        // released before the next size is drawn.
        midi.getInputInstrument().releaseAllNotes();
        midi.getKeyboardState().allNotesOff (1);
    }

    return sheet.render();
}

juce::Image mappingsGrid()
{
    auto& manager = SnapshotRegistry::getProcessor().getManager();
    auto& sounds = manager.getLayer (0).getSamplerEngine().getSounds();
    SnapshotSheet sheet ({ "1024 x 768 editor", "1266 x 950 editor" }, 1260, 350);

    // Draws one row, with a new editor for each size over the layer as it stands at that moment;
    // sounds added between calls therefore appear from the next row on.
    const auto addRow = [&] (const juce::String& title, const std::function<void (QBSoundsMappingsEditor&)>& prepare)
    {
        sheet.addRow (title);

        for (const auto& size : mappingAreaSizes)
            sheet.addCell (renderMappings (size, prepare));
    };

    resetLayer (manager);
    addRow ("empty", [] (QBSoundsMappingsEditor&) {});

    // This sound and the next share keys 41 to 48 and split the velocities at 63 and 64, so they
    // lie above one another without overlapping.
    addSound (sounds, 41, 48, 0, 63, { "Soft Piano C2.wav" });
    addSound (sounds, 41, 48, 64, 127, { "Hard Piano C2.wav" });
    addSound (sounds, 50, 51, 0, 127, { "Kick.wav" });
    auto* twoLayers = addSound (sounds, 55, 67, 20, 100, { "Pad A.wav", "Pad B.wav" });
    addSound (sounds, 72, 80, 30, 90, { "a rather long sample name that does not fit.wav" });
    sounds.setSelectSound (twoLayers, false);
    addRow ("one- and two-layer sounds (green), the pad selected", [] (QBSoundsMappingsEditor&) {});

    addRow ("zoomed in to 50 to 75", [&manager] (QBSoundsMappingsEditor&)
    {
        manager.getLayer (0).getSamplerEngine().setKeyboardRangeMin (50);
        manager.getLayer (0).getSamplerEngine().setKeyboardRangeMax (75);
    });

    // Removes the sounds and undoes the zoom, so the drag previews start on an empty grid with the
    // default range.
    resetLayer (manager);

    for (const auto& [band, title] : { std::pair<int, const char*> { 0, "three files dragged over C3 in band 0: velocity layers" },
                                       std::pair<int, const char*> { 3, "band 3: three keys each" },
                                       std::pair<int, const char*> { 13, "band 13: velocity layers, the last file lowest" } })
    {
        addRow (title, [band = band] (QBSoundsMappingsEditor& m)
        {
            const juce::StringArray paths { "/tmp/a.wav", "/tmp/b.wav", "/tmp/c.wav" };
            const auto height = m.getHeight();
            // Finds the middle of a drop band, counting 14 bands from the bottom. At a height of
            // 280 the key area is 157 high and ends at 61 - 18 + 157 = 200, so band 0 gives y =
            // 195, band 3 gives 161 and band 13 gives 49. The percentages have to match the
            // editor's own layout.
            const auto keysHeight = (int) (height * 56.4 / 100);
            const auto bottom = (height - keysHeight) / 2 - (int) (height * 6.7 / 100) + keysHeight;
            const auto y = bottom - (band * keysHeight + keysHeight / 2) / 14;
            // The columns follow one another key by key, so key 60 is found by its distance from
            // the first: with 39 as the lowest key it is column 21.
            const auto x = (int) m.keyColumns[(size_t) (60 - m.keyColumns.front().key)].getBounds().getCentreX();
            // The drag enters and moves but is never dropped, so the layer gets no sounds from it.
            m.fileDragEnter (paths, x, y);
            m.fileDragMove (paths, x, y);
        });
    }

    return sheet.render();
}

BRINDLEX_SNAPSHOT ("sounds/mapping-keyboard", mappingKeyboard);
BRINDLEX_SNAPSHOT ("sounds/mappings-grid", mappingsGrid);
} // namespace
