#include "editor/performance/QBModulationListModel.h"

#include "core/QBManager.h"
#include "editor/performance/QBModulationListItem.h"
#include "editor/framework/QBUndoStep.h"
#include "engine/performance/QBModulationEngine.h"

QBModulationList::ModulationsListModel::ModulationsListModel (QBModulationList& list, QBManager& owningManager)
    : owner (list), manager (owningManager)
{
}

QBModulationList::ModulationsListModel::~ModulationsListModel() = default;

int QBModulationList::ModulationsListModel::getNumRows()
{
    return (int) owner.getEngine().getModulationParamsList().size();
}

void QBModulationList::ModulationsListModel::paintListBoxItem (int, juce::Graphics&, int, int, bool)
{
}

juce::Component* QBModulationList::ModulationsListModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    auto* item = dynamic_cast<ModulationsListItem*> (existing);
    auto& engine = owner.getEngine();
    const auto targets = engine.getModulationParamsList();

    if (! juce::isPositiveAndBelow (row, (int) targets.size()))
    {
        delete existing;
        return nullptr;
    }

    if (item == nullptr)
    {
        delete existing;
        item = new ModulationsListItem (manager);
    }

    installHandlers (*item, engine, row);
    const auto& [name, target] = targets[(size_t) row];
    item->showTarget (name, target);
    return item;
}

void QBModulationList::ModulationsListModel::installHandlers (ModulationsListItem& item, QBModulationEngine& engine, int row)
{
    auto* history = &manager.getActionManager();
    auto* engineToEdit = &engine;
    auto* itemToRead = &item;

    // A drag makes one undo step; a double-click back to 0 makes one of its own.
    item.amountSlider.onValueChange = [history, engineToEdit, itemToRead, row]
    {
        QBUndoStep::record (*history, [&] { engineToEdit->setAmountForParameter (row, (float) itemToRead->amountSlider.getValue()); });
    };
    item.positionSlider.onValueChange = [history, engineToEdit, itemToRead, row]
    {
        QBUndoStep::record (*history, [&] { engineToEdit->setRangePositionForParameter (row, (float) itemToRead->positionSlider.getValue()); });
    };

    for (auto* slider : { &item.amountSlider, &item.positionSlider })
    {
        slider->onDragStart = [history] { history->beginAction(); };
        slider->onDragEnd = [history] { history->commitAction(); };
    }

    item.resetButton.onClick = [history, engineToEdit, row]
    {
        QBUndoStep::record (*history, [&] { engineToEdit->resetParameter (row, true); });
    };
    item.bypassButton.onClick = [history, engineToEdit, itemToRead, row]
    {
        QBUndoStep::record (*history, [&] { engineToEdit->setBypassActiveForParameter (row, itemToRead->bypassButton.getToggleState()); });
    };

    // The target is named when the button is pressed: by the time the posted removal runs, an
    // earlier removal may have moved it to another row. A target that went meanwhile stays gone.
    // The undo step is taken where the removal happens, so that each removal undoes on its own;
    // a list closed meanwhile (the editor with it) removes nothing.
    item.removeButton.onClick = [history, engineToEdit, row, list = juce::Component::SafePointer<QBModulationList> (&owner)]
    {
        const auto targets = engineToEdit->getModulationParamsList();

        if (! juce::isPositiveAndBelow (row, (int) targets.size()))
            return;

        juce::MessageManager::callAsync ([history, engineToEdit, list, name = targets[(size_t) row].first]
        {
            if (list != nullptr && engineToEdit->hasModulationWithName (name))
                QBUndoStep::record (*history, [&] { engineToEdit->removeModulationWithName (name); });
        });
    };
}
