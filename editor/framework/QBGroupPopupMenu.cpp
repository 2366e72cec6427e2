#include "editor/framework/QBGroupPopupMenu.h"

#include "core/QBManager.h"
#include "library/QBLibraryManager.h"

QBGroupPopupMenu::ListOfGroups::ListOfGroups (QBGroupPopupMenu& popup) : owner (&popup)
{
    setComponentID ("GroupPopMenuArea");
}

void QBGroupPopupMenu::ListOfGroups::prepareToShow()
{
    owner->plate.record ("prepareToShow");
}

QBGroupPopupMenu::QBGroupPopupMenu (QBManager& owner)
    : manager (owner), groups (&owner.getLibraryManager().getGroupManager()),
      list (std::make_unique<ListOfGroups> (*this)), plate (&owner, "GROUPS")
{
    addAndMakeVisible (*list);
}

QBGroupPopupMenu::~QBGroupPopupMenu() = default;

void QBGroupPopupMenu::paint (juce::Graphics& g)
{
    if (anchor != nullptr)
        plate.paint (g, box.toNearestInt());
}

void QBGroupPopupMenu::resized()
{
    if (anchor == nullptr || anchor->getParentComponent() == nullptr)
        return;

    // Above the anchor, as wide as a quarter of the editor.
    const auto anchorArea = getLocalArea (anchor, anchor->getLocalBounds()).toFloat();
    const auto height = (float) getHeight() * itemHeightPercent * 6.0f / 100.0f;
    box = juce::Rectangle<float> (anchorArea.getX(), anchorArea.getY() - height, (float) getWidth() * 0.25f, height)
              .constrainedWithin (getLocalBounds().toFloat());
    list->setBounds (box.toNearestInt());
}
