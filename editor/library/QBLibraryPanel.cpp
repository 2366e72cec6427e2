#include "editor/library/QBLibraryPanel.h"

#include "editor/framework/QBUIConstants.h"
#include "editor/library/QBPackBox.h"
#include "editor/library/QBPresetList.h"
#include "editor/library/QBSavePresetPanel.h"

QBLibraryPanel::QBLibraryPanel (QBManager& owner, QBTagSelectorPanel* tags)
    : manager (owner), tagSelector (tags),
      presetList (std::make_unique<QBPresetList> (owner, tags)),
      packEditor (std::make_unique<QBPackBox> (owner)),
      savePresetPanel (std::make_unique<QBSavePresetPanel> (owner, *presetList, tags)),
      plate (&owner, "LIBRARY")
{
    setOpaque (true);
    addAndMakeVisible (*presetList);
    addAndMakeVisible (*packEditor);
    addChildComponent (*savePresetPanel);
}

QBLibraryPanel::~QBLibraryPanel() = default;

void QBLibraryPanel::selectCurrentFolderItem()
{
    plate.record ("selectCurrentFolderItem");
}

void QBLibraryPanel::setShowSavePresetPanel (bool show)
{
    plate.record ("setShowSavePresetPanel " + juce::String (show ? 1 : 0));

    if (show)
        packEditor->setEditing (false, false);

    savePresetPanel->setVisible (show);
    resized();
}

void QBLibraryPanel::paint (juce::Graphics& g)
{
    g.fillAll (QBUI::themeBackgroundColour);
    plate.paint (g, getLocalBounds().removeFromLeft (getWidth() / 4).reduced (getWidth() / 100));
}

void QBLibraryPanel::resized()
{
    auto area = getLocalBounds().reduced (getWidth() / 100);
    area.removeFromLeft (getWidth() / 4);
    auto right = area.removeFromRight (area.getWidth() / 2);
    packEditor->setBounds (area.removeFromTop (area.getHeight() / 3));
    presetList->setBounds (right);
    savePresetPanel->setBounds (right.removeFromTop (right.getHeight() / 3));
}
