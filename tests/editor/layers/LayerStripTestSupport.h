#pragma once

// An instrument with its editor open at 1024 x 768 for the layer strip's tests: the strips are
// the editor's own, the layer menu is answered through the editor's menu hook, and the groups
// folder starts and ends empty.

#include "editor/framework/WidgetTestSupport.h"

#include "core/QBActionManager.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "editor/framework/QBEditor.h"
#include "editor/framework/QBLayersPanel.h"
#include "editor/layers/QBLayerComponent.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

class LayerStripTest : public ::testing::Test
{
protected:
    /** A menu the editor was asked to open, with what it needs to be answered. */
    struct OpenedMenu
    {
        juce::PopupMenu* menu;
        juce::PopupMenu::Options options;
        std::function<void (int)> answer;
    };

    /** One item of a menu as the menu holds it. */
    struct Item
    {
        int id;
        juce::String text;
        bool enabled, ticked;
    };

    LayerStripTest()
    {
        clearGroups();
        manager().setEditorSize (1024, 768);
        editor.reset (dynamic_cast<QBEditor*> (processor->createEditorIfNeeded()));
        editor->openContextMenu = [this] (juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> answer)
        {
            openedMenus.push_back ({ &menu, options, std::move (answer) });
        };
    }

    ~LayerStripTest() override
    {
        processor->editorBeingDeleted (editor.get());
        editor.reset();
        clearGroups();
    }

    QBManager& manager()                { return processor->getManager(); }
    QBActionManager& history()          { return manager().getActionManager(); }
    QBGroupManager& groups()            { return manager().getLibraryManager().getGroupManager(); }
    QBLayerComponent& strip (int layer) { return *editor->layersPanel->layerComponents[(size_t) layer]; }

    void clearGroups()
    {
        const auto folder = processor->getManager().getLibraryManager().getGroupManager().getGroupsFolder();

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
            file.deleteFile();

        processor->getManager().getLibraryManager().getGroupManager().refreshGroupList();
    }

    /** Saves the layer's present sounds as the group `name` (shown as such, stored with "G"). */
    void saveGroup (const juce::String& name, juce::uint8 layer = 3)
    {
        ASSERT_TRUE (groups().saveGroupWithName ("G" + name, layer));
    }

    juce::AudioProcessorParameter& hostParameter (const juce::String& name)
    {
        for (auto* parameter : processor->getParameters())
            if (parameter->getName (100) == name)
                return *parameter;

        ADD_FAILURE() << "no host parameter " << name;
        return *processor->getParameters().getFirst();
    }

    float hostValue (const juce::String& name)      { return hostParameter (name).getValue(); }

    static std::vector<Item> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<Item> items;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            items.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked });
        }

        return items;
    }

    /** The steps recorded so far, counted by the history's write index. */
    int stepsSince (int writeIndex)
    {
        return (history().getWriteIndex() - writeIndex + QBActionManager::numSnapshots) % QBActionManager::numSnapshots;
    }

    const QBProgramKind::ScopedOverride plugIn { false };
    juce::ScopedJuceInitialiser_GUI juce;
    QBEditor::ScopedDisplayHeight display { 1080 };
    std::unique_ptr<QBProcessor> processor = createProcessor();
    std::unique_ptr<QBEditor> editor;
    std::vector<OpenedMenu> openedMenus;
};
