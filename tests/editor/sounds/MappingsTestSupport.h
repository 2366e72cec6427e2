#pragma once

// An instrument with its editor open at 1024 x 768 in a window, showing the sound editor of
// layer 1, for the mappings editor's tests: mouse events go through the window as the window
// system delivers them, menus are answered through the editor's menu hook, and the sample files
// are short WAV files written into a scratch folder.

#include "core/QBActionManager.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBEditor.h"
#include "editor/framework/QBPopupController.h"
#include "editor/sounds/QBSoundsEditorPanel.h"
#include "editor/sounds/QBSoundsMappingsEditor.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSoundsManager.h"
#include "engine/sampler/SamplerTestSupport.h"
#include "support/HeadlessWindow.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

class MappingsTest : public ::testing::Test
{
protected:
    struct OpenedMenu
    {
        juce::PopupMenu* menu;
        std::function<void (int)> answer;
    };

    MappingsTest()
    {
        folder.createDirectory();
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        manager().setEditorSize (1024, 768);
        editor.reset (dynamic_cast<QBEditor*> (processor->createEditorIfNeeded()));
        editor->openContextMenu = [this] (juce::PopupMenu& menu, const juce::PopupMenu::Options&, std::function<void (int)> answer)
        {
            menus.push_back ({ &menu, std::move (answer) });
        };
        window.addAndMakeVisible (*editor);
        editor->setTopLeftPosition (0, 0);
        manager().showSoundEditor (0);
    }

    ~MappingsTest() override
    {
        window.removeChildComponent (editor.get());
        processor->editorBeingDeleted (editor.get());
        editor.reset();
        folder.deleteRecursively();
    }

    QBManager& manager()                { return processor->getManager(); }
    QBActionManager& history()          { return manager().getActionManager(); }
    QBSamplerEngineMPE& engine (int layer = 0)  { return manager().getLayer (layer).getSamplerEngine(); }
    QBSoundsManager& sounds()           { return engine().getSounds(); }
    QBSoundsMappingsEditor& mappings()  { return *editor->soundsEditorPanel->mappingsEditor; }
    QBPopupController& popups()         { return manager().getPopupController(); }

    /** A short WAV file in the scratch folder. */
    juce::File wav (const juce::String& name)
    {
        return samplertest::writeConstantWav (folder.getChildFile (name), 4410, 0.25f);
    }

    /** A sound of `layers` sample files on [low, high) and velocities [vlo, vhi], selected alone. */
    QBSamplerSound* addSound (int low, int high, int vlo = 0, int vhi = 127, int layers = 1, const juce::String& name = "s")
    {
        QBSoundSettings settings;

        for (int i = 0; i < layers; ++i)
            settings.entries.push_back ({ QBSampleLocation::fromFile (wav (name + juce::String (++fileCount) + ".wav")), 120 });

        settings.rootNote = settings.mappedNote = low;
        settings.keyRangeLow = low;
        settings.keyRangeHigh = high;
        settings.velocityRangeLow = vlo;
        settings.velocityRangeHigh = vhi;
        auto* sound = sounds().loadSoundFromFile (settings, 0, sounds().getCurrentRoundRobinLayer(), false, false, true);
        sounds().allSoundsLoaded();
        return sound;
    }

    QBSoundMappedComponent* boxOf (const QBSamplerSound* sound)
    {
        for (auto& box : mappings().mappedBoxes)
            if (box->sound.get() == sound)
                return box.get();

        return nullptr;
    }

    const QBSoundsMappingsEditor::KeyColumn& column (int key)
    {
        for (const auto& c : mappings().keyColumns)
            if (c.key == key)
                return c;

        ADD_FAILURE() << "no column for key " << key;
        return mappings().keyColumns.front();
    }

    /** A point in the mappings editor over a key at a velocity. */
    juce::Point<float> at (int key, int velocity)
    {
        const auto& area = mappings().mappingArea;
        const auto y = (float) area.getBottom() - ((float) velocity + 0.5f) * (float) area.getHeight() / 128.0f;
        return { column (key).getBounds().getCentreX(), y };
    }

    /** The mouse at a point of the mappings editor, with these buttons and keys held. */
    void mouse (juce::Point<float> inMappings, juce::ModifierKeys mods = {})
    {
        const auto inWindow = window.getLocalPoint (&mappings(), inMappings);
        juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();     // the keyboard's keys
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow, mods,
                                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                            startTime + (eventTime += 20));
    }

    /** A press at `from`, a move straight to `to`, and the release there. */
    void drag (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        eventTime += 1000;      // not a second click of the last one
        mouse (from, mods);
        mouse (to, mods);
        mouse (to, mods.withoutMouseButtons());
        juce::ModifierKeys::currentModifiers = {};
    }

    void click (juce::Point<float> point, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        eventTime += 1000;
        mouse (point, mods);
        mouse (point, mods.withoutMouseButtons());
        juce::ModifierKeys::currentModifiers = {};
    }

    void doubleClick (juce::Point<float> point)
    {
        click (point);
        mouse (point, juce::ModifierKeys::leftButtonModifier);
        mouse (point);
    }

    /** How many undo steps were closed since `start` (the history's write index). */
    int stepsSince (int start)  { return juce::jmax (0, history().getWriteIndex() - start); }

    /** Answers the newest popup (the removal's question) with `result`. */
    void answerPopup (int result)
    {
        auto* newest = popups().getNewestPopup();
        ASSERT_NE (newest, nullptr);
        EXPECT_TRUE (popups().pressButton (*newest, result));
    }

    juce::ScopedJuceInitialiser_GUI juce;
    QBEditor::ScopedDisplayHeight display { 1080 };
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("mappings-" + juce::Uuid().toString());    // parallel runs never share it
    std::unique_ptr<QBProcessor> processor = createProcessor();
    HeadlessWindow window { 1024, 768 };
    std::unique_ptr<QBEditor> editor;
    std::vector<OpenedMenu> menus;
    const juce::int64 startTime = juce::Time::currentTimeMillis();
    juce::int64 eventTime = 0;
    int fileCount = 0;
};
