#pragma once

#include "core/QBManager.h"
#include "editor/framework/QBDrawableButton.h"
#include "library/QBLibraryManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QBLibraryPanel;

/**
    The preset bar at the left of the control bar: the loaded preset's pack and name (a click
    opens the library), previous and next preset, favourite, the library menu and save.

    Message thread only. Its toggles follow the manager's page and the library's loaded preset
    and favourites through their listener lists; it keeps no state beyond its buttons. The
    library panel it steers outlives it (both belong to the editor).
*/
class QBPresetController : public juce::Component,
                           public QBManager::Listener,
                           public QBLibraryManager::Listener
{
public:
    /** The loaded preset's name over its pack's name; no background. */
    class PresetButton : public juce::TextButton
    {
    public:
        static constexpr int longestName = 30;      // longer names are cut and end in ".."
        static const juce::String userSoundsText;   // the pack line without a pack

        explicit PresetButton (QBLibraryManager* library);

        /** What the button shows for a preset reference. */
        static juce::String textFor (const juce::String& presetReference);

        /** The name of the loaded preset's pack, "USER SOUNDS" without one. */
        juce::String getPackLine() const;

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        QBLibraryManager* library;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetButton)
    };

    QBPresetController (QBManager& manager, QBLibraryPanel& libraryPanel);
    ~QBPresetController() override;

    void resized() override;

    // QBManager::Listener
    void setCurrentEditorPanel (QBEditorPanel page) override;

    // QBLibraryManager::Listener
    void loadedPresetChanged (juce::String presetReference) override;
    void favoritesChanged() override;
    void cachedPackChanged() override;

    QBManager* manager;
    QBLibraryManager* library;
    QBLibraryPanel* libraryPanel;
    std::unique_ptr<PresetButton> presetButton;
    std::unique_ptr<QBDrawableButton> previousButton, nextButton, menuButton, saveButton, favouriteButton;

private:
    void showLibrary (bool show);
    void closeSavePresetPanel();
    void showPresetName (const juce::String& presetReference);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBPresetController)
};
