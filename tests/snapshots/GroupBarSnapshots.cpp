// The sound editor's group bar at the sizes the page gives it in a 1024 x 768 and a 1266 x 950
// editor: read-only with a group, read-only with none, create mode with a name typed, renaming
// with the name selected, and under a dragged group file.

#include "SnapshotRegistry.h"
#include "SnapshotSheet.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBDefaultLAF.h"
#include "editor/sounds/QBSoundEditorTopComponent.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"

#include <functional>

namespace
{
const juce::Colour pageColour { 0xff1c1c23 };

// The bar's rectangle in the page of each editor size.
const std::pair<int, int> barSizes[] { { 1014, 94 }, { 1254, 116 } };

juce::Image groupBar()
{
    auto& manager = SnapshotRegistry::getProcessor().getManager();
    auto& groups = manager.getLibraryManager().getGroupManager();
    groups.getGroupsFolder().createDirectory();
    groups.saveGroupWithName ("GEvening Strings Ensemble", 0);
    manager.setSoundEditorLayer (0);

    QBDefaultLAF lookAndFeel;
    SnapshotSheet sheet ({ "1024 x 768", "1266 x 950" }, 1270, 132);

    const std::pair<const char*, std::function<void (QBSoundEditorTopComponent&)>> states[] {
        { "read-only: the layer's group", [] (QBSoundEditorTopComponent&) {} },
        { "read-only: no group yet", [&groups] (QBSoundEditorTopComponent&) { groups.setGroupName ({}, 0, false); } },
        { "create mode: a new name typed", [] (QBSoundEditorTopComponent& bar)
          {
              bar.createGroupActiveChanged (true);
              bar.nameBox.insertTextAtCaret ("Glass Harp Morning");
          } },
        { "renaming: the name selected", [&groups] (QBSoundEditorTopComponent&) { groups.setEditGroupNameActive (true); } },
        { "a group file dragged over it", [] (QBSoundEditorTopComponent& bar) { bar.fileDragEnter ({ "/in/Pad.qvgrp" }, 10, 10); } },
    };

    for (const auto& [title, prepare] : states)
    {
        sheet.addRow (title);

        for (const auto& [width, height] : barSizes)
        {
            QBSoundEditorTopComponent bar (manager);
            bar.currentGroupChanged ("GEvening Strings Ensemble");
            sheet.addCell (SnapshotSheet::renderInPage (bar, width, height, lookAndFeel, pageColour, 8, [&] { prepare (bar); }));
            groups.setEditGroupNameActive (false);
            groups.setGroupName ("GEvening Strings Ensemble", 0, false);
        }
    }

    groups.removeGroup ("GEvening Strings Ensemble");
    return sheet.render();
}

BRINDLEX_SNAPSHOT ("sounds/group-bar", groupBar);
} // namespace
