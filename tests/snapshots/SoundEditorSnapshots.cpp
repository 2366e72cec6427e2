// The sound editor at the size its page gives it in a 1024 x 768 and a 1266 x 950 editor: one
// sound with its loop off and on, reversed, zoomed, playing; none; two selected; a waveform
// still loading; a 61-second sample. And its own widgets at those sizes: the loop boxes in
// fraction and sync mode (with "MAX" and the lit title) and the velocity range box. The layer
// rows with one, two and eight layers, a multi-selection and blinks half way. The whole page
// in an editor of each size, with sounds, and with the groups panel open.

#include "SnapshotRegistry.h"
#include "SnapshotSheet.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/qbr/Animator.h"
#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBEditor.h"
#include "editor/framework/QBImages.h"
#include "editor/sounds/QBLoopPositionBoxSlider.h"
#include "editor/sounds/QBRangeSlidersBox.h"
#include "editor/sounds/QBSoundEditor.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/QBSamplerVoiceMPE.h"
#include "engine/sampler/QBSoundsManager.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"
#include "support/HeadlessWindow.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <cmath>
#include <functional>

namespace
{
const juce::Colour soundEditorColour { 0xff25252f };

/** A loop box (12 % of the sound editor's width, 6 % of its height) and the velocity box
    (13.19 % by 6 %) in a sound editor 1014 x 383 and 1254 x 474, the page's sizes. */
struct BoxSize { int loopWidth, rangeWidth, height; };
constexpr BoxSize boxSizes[] { { 121, 133, 22 }, { 150, 165, 28 } };

struct LoopCase
{
    juce::String caption;
    bool sync;
    double value;
    int maxBeats;
};

juce::Image renderLoopBox (const LoopCase& c, const BoxSize& size)
{
    QBDefaultLAF pageLook;
    QBLoopPositionBoxSlider box ("END LOOP");
    box.maxBeats = c.maxBeats;
    box.boxSlider.setRange (0.0, 100.0, 1.0);
    box.boxSlider.setValue (c.value, juce::dontSendNotification);
    box.setSyncMode (c.sync);
    return SnapshotSheet::renderInPage (box, size.loopWidth, size.height, pageLook, soundEditorColour);
}

juce::Image loopAndRangeBoxes()
{
    const auto images = QBImages::getOrCreate();
    SnapshotSheet sheet ({ "1024 x 768 editor", "1266 x 950 editor" }, 200, 48);

    const LoopCase loopCases[] {
        { "fraction mode: 37 %", false, 37.0, 100 },
        { "fraction mode: 100 %", false, 100.0, 100 },
        { "sync mode: 6 beats, bar 2 beat 3 (title lit)", true, 6.0, 16 },
        { "sync mode: past the sample's 16 beats", true, 17.0, 16 },
    };

    for (const auto& c : loopCases)
    {
        sheet.addRow (c.caption);

        for (const auto& size : boxSizes)
            sheet.addCell (renderLoopBox (c, size));
    }

    sheet.addRow ("velocity range 10 to 100");
    for (const auto& size : boxSizes)
    {
        QBDefaultLAF pageLook;
        QBRangeSlidersBox box ("VELOCITY");
        box.lowSlider.setValue (10.0, juce::dontSendNotification);
        box.highSlider.setValue (100.0, juce::dontSendNotification);
        sheet.addCell (SnapshotSheet::renderInPage (box, size.rangeWidth, size.height, pageLook, soundEditorColour));
    }

    return sheet.render();
}

//==============================================================================
/** The sound editor's size on the sound editor page of a 1024 x 768 and a 1266 x 950 editor. */
const juce::Point<int> editorSizes[] { { 1014, 383 }, { 1254, 474 } };

/** Eight decaying plucks over `seconds`, the level falling from pluck to pluck. */
juce::AudioBuffer<float> plucks (double rate, double seconds)
{
    const auto length = (int) (rate * seconds);
    juce::AudioBuffer<float> samples (1, length);
    const auto pluckLength = length / 8;

    for (int i = 0; i < length; ++i)
    {
        const auto pluck = i / pluckLength, at = i % pluckLength;
        const auto decay = std::exp (-6.0 * at / pluckLength) * (1.0 - 0.09 * pluck);
        samples.setSample (0, i, (float) (decay * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * i / rate)));
    }

    return samples;
}

/** An instrument of its own whose first layer holds the sounds a case loads. */
struct SoundEditorScene
{
    SoundEditorScene()
    {
        processor.getManager().setSoundEditorLayer (0);
        folder.createDirectory();
    }

    ~SoundEditorScene()     { folder.deleteRecursively(); }

    QBSoundsManager& list()     { return processor.getManager().getLayer (0).getSamplerEngine().getSounds(); }

    /** A file of plucks in the scene's folder. */
    juce::File writePlucks (const juce::String& name, const juce::AudioBuffer<float>& samples, double rate)
    {
        const auto file = folder.getChildFile (name);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
        return file;
    }

    /** A sound over a file of plucks, its waveform read as far as `readFraction`. */
    QBSamplerSound* load (const juce::String& name, double seconds, double rate = 44100.0, double readFraction = 1.0)
    {
        const auto samples = plucks (rate, seconds);
        const auto file = writePlucks (name, samples, rate);

        QBSoundSettings settings;
        settings.entries.push_back ({ QBSampleLocation::fromFile (file), 120 });
        auto* sound = list().loadSoundFromFile (settings, 0, 0, false, false, false);
        list().handleUpdateNowIfNeeded();

        // The waveform from the same samples, at once rather than from the cache's thread.
        auto& thumbnail = *sound->getThumbnail();
        thumbnail.reset (1, rate, samples.getNumSamples());
        thumbnail.addBlock (0, samples, 0, (int) (samples.getNumSamples() * readFraction));
        list().setSelectSound (sound, false);
        return sound;
    }

    QBProcessor processor;
    juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("sound-editor-shots", {}) };
};

struct EditorCase
{
    juce::String title;
    std::function<void (SoundEditorScene&)> prepare;
};

/** Each case in an editor of each size. `prepare` runs before the editor shows, or, with
    `prepareWhileShown`, once it shows, so that the list's notifications rebuild it as they do
    live. The picture is the whole editor, or the part from `bandTop` (a fraction of its height)
    down. */
juce::Image renderEditorCases (std::initializer_list<EditorCase> cases, bool prepareWhileShown = false,
                               float bandTop = 0.0f, int cellHeight = 480)
{
    const auto images = QBImages::getOrCreate();
    SnapshotSheet sheet ({ "1024 x 768 editor", "1266 x 950 editor" }, 1260, cellHeight);

    for (const auto& c : cases)
    {
        sheet.addRow (c.title);

        for (const auto& size : editorSizes)
        {
            SoundEditorScene scene;
            QBDefaultLAF lookAndFeel;
            QBSoundEditor editor (&scene.processor.getManager());
            editor.setLookAndFeel (&lookAndFeel);

            if (! prepareWhileShown)
                c.prepare (scene);

            HeadlessWindow window (size.x, size.y);
            window.addAndMakeVisible (editor);
            editor.setBounds (0, 0, size.x, size.y);
            editor.updateView();

            if (prepareWhileShown)
                c.prepare (scene);

            const auto band = editor.getLocalBounds().withTop ((int) ((float) size.y * bandTop));
            sheet.addCell (editor.createComponentSnapshot (band, true, 1.0f));
            window.removeChildComponent (&editor);
            editor.setLookAndFeel (nullptr);

            for (auto* sound : scene.list().getSounds())
                sound->releaseThumbnail();
        }
    }

    return sheet.render();
}

juce::Image soundEditor()
{
    return renderEditorCases ({
        { "one sound, loop off", [] (SoundEditorScene& scene) { scene.load ("Pluck Loop 120.wav", 4.0); } },
        { "loop on with crossfade, fades, start and end moved, loop points in beats",
          [] (SoundEditorScene& scene)
          {
              scene.load ("Pluck Loop 120.wav", 4.0);
              auto& list = scene.list();
              list.setStartSoundPosition (0.05f);
              list.setEndSoundPosition (0.95f);
              list.setLoopActive (true);
              list.setLoopPositionSync (true);
              list.setStartLoopPositionRel (0.25f);
              list.setEndLoopPositionRel (0.75f);
              list.setLoopCrossfade (0.2f);
              list.setFadeIn (0.1f);
              list.setFadeOut (0.15f);
              list.setSoundPan (-0.3f);
          } },
        { "reversed, repitching, formant B, X2", [] (SoundEditorScene& scene)
          {
              auto* sound = scene.load ("Pluck Loop 120.wav", 4.0);
              auto& list = scene.list();
              list.setReverseActive (true);
              list.setSoundRepitchMode (1);
              list.setSoundFormantMode (1);
              sound->speedFactor = 2.0;
          } },
        { "zoomed to 0.2 .. 0.6", [] (SoundEditorScene& scene)
          {
              scene.load ("Pluck Loop 120.wav", 4.0);
              scene.list().setZoomLeft (0.2f);
              scene.list().setZoomRight (0.6f);
          } },
        { "two notes playing (cursors at 40 % and 62 %, the second fading), loop crossfading", [] (SoundEditorScene& scene)
          {
              auto* sound = scene.load ("Pluck Loop 120.wav", 4.0);
              auto& list = scene.list();
              list.setLoopActive (true);
              list.setStartLoopPositionRel (0.3f);
              list.setEndLoopPositionRel (0.8f);
              list.setLoopCrossfade (0.3f);
              auto& engine = scene.processor.getManager().getLayer (0).getSamplerEngine();
              const std::tuple<int, float, float, float> playing[] { { 0, 0.4f, 0.7f, 1.0f }, { 1, 0.62f, 0.1f, 0.5f } };

              for (const auto& [index, position, partner, level] : playing)
              {
                  auto& cursor = dynamic_cast<QBSamplerVoiceMPE*> (engine.getVoice (index))->cursor;
                  cursor.sound = sound;
                  cursor.position = position;
                  cursor.partner = partner;
                  cursor.level = level;
              }
          } },
    });
}

juce::Image soundEditorStates()
{
    return renderEditorCases ({
        { "no sound", [] (SoundEditorScene&) {} },
        { "two sounds selected", [] (SoundEditorScene& scene)
          {
              scene.load ("Pluck A.wav", 2.0);
              auto* second = scene.load ("Pluck B.wav", 2.0);
              scene.list().setSelectSound (scene.list().getSound (0), false);
              scene.list().setSelectSound (second, true);
          } },
        { "waveform read to 40 %", [] (SoundEditorScene& scene) { scene.load ("Pluck Loop 120.wav", 4.0, 44100.0, 0.4); } },
        { "a 61-second sample: REPITCH unavailable", [] (SoundEditorScene& scene) { scene.load ("Long Drone.wav", 61.0, 8000.0); } },
    });
}
//==============================================================================
/** Adds one-second sample layers to the selected sound until it has `count`; the last one,
    current, shows its waveform at once rather than from the cache's thread. */
void addSampleLayers (SoundEditorScene& scene, int count)
{
    auto* sound = scene.list().getSelectedSound();
    const auto samples = plucks (44100.0, 1.0);

    for (int i = sound->getNumLoadedSampleLayers(); i < count; ++i)
        scene.list().addSampleLayer (QBSampleLocation::fromFile (scene.writePlucks ("Layer " + juce::String (i + 1) + ".wav",
                                                                                    samples, 44100.0)));

    scene.list().handleUpdateNowIfNeeded();
    auto& thumbnail = *sound->getThumbnail();
    thumbnail.reset (1, 44100.0, samples.getNumSamples());
    thumbnail.addBlock (0, samples, 0, samples.getNumSamples());
}

void addRoundRobinLayers (SoundEditorScene& scene, int count, int current)
{
    while (scene.list().getRoundRobinLayerCount() < count)
        scene.list().addRoundRobinLayer();

    scene.list().setCurrentRoundRobinLayer (current);
}

/** The bottom of the sound editor (the loop row, the layer rows and the apply button) with a
    four-second loop selected and whatever `more` adds. */
juce::Image soundEditorRows()
{
    const auto withLoop = [] (std::function<void (SoundEditorScene&)> more)
    {
        return [more] (SoundEditorScene& scene)
        {
            scene.load ("Pluck Loop 120.wav", 4.0);
            more (scene);
        };
    };

    return renderEditorCases ({
        { "one round-robin layer, one sample layer", withLoop ([] (SoundEditorScene&) {}) },
        { "two round-robin layers (2 current), two sample layers (2 current), orders RANDOM",
          withLoop ([] (SoundEditorScene& scene)
          {
              addRoundRobinLayers (scene, 2, 1);
              scene.load ("Pluck B.wav", 2.0);
              addSampleLayers (scene, 2);
              scene.list().setRoundRobinMode (QBRoundRobinMode::random);
              scene.list().setSampleRoundRobinMode (2);
              scene.list().getListeners().call ([] (QBSoundsManager::Listener& l) { l.soundsChanged(); });
          }) },
        { "eight of each: no \"+\" in either row", withLoop ([] (SoundEditorScene& scene)
          {
              addRoundRobinLayers (scene, 8, 0);
              scene.load ("Pluck C.wav", 2.0);
              addSampleLayers (scene, 8);
          }) },
        { "two sounds selected: a lone disabled \"+\", the sample-layer order empty", withLoop ([] (SoundEditorScene& scene)
          {
              scene.load ("Pluck B.wav", 2.0);
              scene.list().setSelectSound (scene.list().getSound (0), true);
          }) },
        { "blinks at tick 10 of 20: round-robin 2, sample layer 1, BPM", withLoop ([] (SoundEditorScene& scene)
          {
              addRoundRobinLayers (scene, 3, 0);
              scene.load ("Pluck B.wav", 2.0);
              addSampleLayers (scene, 3);
              auto& listeners = scene.list().getListeners();
              listeners.call (&QBSoundsManager::Listener::blinkRoundRobinLayer, 1);
              listeners.call (&QBSoundsManager::Listener::blinkSampleRoundRobinLayer, 0);
              listeners.call (&QBSoundsManager::Listener::blinkBPMSelector);
              const auto animator = qbr::Animator::getShared();

              for (int tick = 0; tick < 10; ++tick)
                  animator->timerCallback();
          }) },
    }, true, 0.8f, 110);
}

//==============================================================================
/** Five plucks over the keyboard, the third selected with two sample layers, on the second of
    two round-robin layers. */
void fillPageLayer (SoundEditorScene& scene)
{
    addRoundRobinLayers (scene, 2, 1);
    const std::pair<const char*, int> sounds[] { { "Pluck C2.wav", 48 }, { "Pluck E2.wav", 52 }, { "Pluck G2.wav", 55 },
                                                 { "Pluck C3.wav", 60 }, { "Pluck E3.wav", 64 } };

    for (const auto& [name, key] : sounds)
    {
        QBSoundSettings settings;
        settings.entries.push_back ({ QBSampleLocation::fromFile (scene.writePlucks (name, plucks (44100.0, 2.0), 44100.0)), 120 });
        settings.keyRangeLow = key;
        settings.keyRangeHigh = key + 4;
        settings.rootNote = key;
        scene.list().loadSoundFromFile (settings, 0, 1, false, false, false);
    }

    scene.list().handleUpdateNowIfNeeded();
    scene.list().setSelectSound (scene.list().getSound (2), false);
    addSampleLayers (scene, 2);
}

/** The whole editor on the sound editor page for layer 1, prepared by `prepare` once shown. */
juce::Image renderSoundEditorPage (juce::Point<int> size, const std::function<void (SoundEditorScene&)>& prepare)
{
    SoundEditorScene scene;
    auto& manager = scene.processor.getManager();
    const QBEditor::ScopedDisplayHeight display (1080);
    manager.setEditorSize (size.x, size.y);
    std::unique_ptr<juce::AudioProcessorEditor> editor (scene.processor.createEditorIfNeeded());

    // On screen, as in a host, so that the page follows the sound list's notifications.
    HeadlessWindow window (size.x, size.y);
    window.addAndMakeVisible (*editor);
    editor->setTopLeftPosition (0, 0);
    manager.showSoundEditor (0);
    prepare (scene);

    auto image = SnapshotRegistry::renderComponent (*editor, size.x, size.y);
    window.removeChildComponent (editor.get());
    manager.getLibraryManager().getGroupManager().setShowGroupPopupForSoundEditor (false);
    manager.setCurrentEditorPanel (QBEditorPanel::main);
    scene.processor.editorBeingDeleted (editor.get());
    editor.reset();

    for (auto* sound : scene.list().getSounds())
        sound->releaseThumbnail();

    return image;
}

juce::Image soundEditorPage()
{
    const auto images = QBImages::getOrCreate();
    const auto& sizes = SnapshotSheet::editorSizes;
    SnapshotSheet sheet ({ SnapshotSheet::describe (sizes[0]), SnapshotSheet::describe (sizes[1]) }, sizes[1].x, sizes[1].y);
    const std::pair<juce::String, std::function<void (SoundEditorScene&)>> cases[] {
        { "page 5 with five sounds, the third selected", fillPageLayer },
        { "the groups panel open over it (seven groups)", [] (SoundEditorScene& scene)
          {
              fillPageLayer (scene);
              auto& groups = scene.processor.getManager().getLibraryManager().getGroupManager();
              groups.getGroupsFolder().createDirectory();

              for (auto* name : { "Bell Tower", "Choir Pad", "Dusty Keys", "Glass Bells", "Harp Plucks", "Low Drone", "Warm Strings" })
                  groups.getGroupsFolder().getChildFile (juce::String (name) + ".qvgrp")
                      .replaceWithText ("<Quillbright.Brindlex_Group gv=\"1\" pv=\"1.2.1\" rrLayers=\"1\" rrMode=\"0\"/>");

              groups.setShowGroupPopupForSoundEditor (true);
          } },
    };

    for (const auto& [title, prepare] : cases)
    {
        sheet.addRow (title);

        for (const auto& size : sizes)
            sheet.addCell (renderSoundEditorPage (size, prepare));
    }

    return sheet.render();
}
} // namespace

BRINDLEX_SNAPSHOT ("sounds/loop_and_range_boxes", loopAndRangeBoxes);
BRINDLEX_SNAPSHOT ("sounds/sound_editor_page", soundEditorPage);
BRINDLEX_SNAPSHOT ("sounds/sound_editor_rows", soundEditorRows);
BRINDLEX_SNAPSHOT ("sounds/sound_editor", soundEditor);
BRINDLEX_SNAPSHOT ("sounds/sound_editor_states", soundEditorStates);
