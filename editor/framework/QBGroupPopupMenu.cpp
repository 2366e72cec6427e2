/*
 * Shows the group names as a scrolling column of toggle buttons and turns a click into a group
 * load. `prepareToShow` must run before the popup is laid out, since `resized` hands the frame the
 * row count and selected index it leaves behind. Mouse events on the rows come back to the list as
 * their listener, and on release the drag scroller tells whether the press was a click.
 */
#include "editor/framework/QBGroupPopupMenu.h"

#include "core/QBManager.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"

namespace
{
constexpr float gapPercent = 0.5f;          // between the box and the anchor, % of the height
constexpr float boxTopPercent = 23.0f;      // the box never reaches above this
// Buttons of one parent that share this number switch each other off, so one row at a time is on.
constexpr int radioGroup = 32;
constexpr float rowTextHeightPercent = 32.0f;
const juce::Identifier groupProperty { "group" };
} // namespace

//==============================================================================
QBGroupPopupMenu::ListOfGroups::ListOfGroups (QBGroupPopupMenu& popup)
    : owner (&popup)
{
    setComponentID (areaID);
}

QBGroupPopupMenu::ListOfGroups::~ListOfGroups() = default;

void QBGroupPopupMenu::ListOfGroups::prepareToShow()
{
    // A popup opened for no layer keeps the rows it had.
    if (owner->layer < 0)
        return;

    // Row 0 stays selected when no name matches the layer's group.
    owner->selectedIndex = 0;
    rows.clear();

    const auto names = owner->groups->getGroupList();
    const auto layerGroup = owner->groups->getGroupName (owner->layer);
    rows.reserve (names.size());

    for (const auto& name : names)
    {
        auto row = std::make_unique<QBTextButton> (juce::Colours::transparentBlack);
        row->setClickingTogglesState (true);
        row->setRadioGroupId (radioGroup);
        row->hoverHighlight = true;
        row->setButtonText (name.substring (1));    // without the reference letter
        row->textHeightPercent = rowTextHeightPercent;
        row->textColour = QBUI::themeTextColour;
        row->textOnColour = juce::Colours::white;
        row->disablePressedLook = true;
        row->drawBackground = false;
        row->setComponentID (areaID);

        if (name == layerGroup)
        {
            row->setToggleState (true, juce::dontSendNotification);
            // The row is not yet in `rows`, so the size is its index: 3 when three rows came
            // before it.
            owner->selectedIndex = (int) rows.size();
        }

        addAndMakeVisible (*row);
        // The button text lacks the first letter, so the full name is kept here for `mouseUp` to
        // load by.
        row->getProperties().set (groupProperty, name);
        row->addMouseListener (this, true);
        rows.push_back (std::move (row));
    }

    resized();
}

void QBGroupPopupMenu::ListOfGroups::resized()
{
    const auto rowHeight = QBPopupListFrame::rowHeightFor (owner->getHeight(), owner->itemHeightPercent);
    int y = 0;

    for (auto& row : rows)
    {
        // Rows past the bottom shrink to nothing: in a list 100 high, rows of 30 get 30, 30, 30,
        // 10, then 0.
        const auto height = juce::jmax (juce::jmin (getHeight() - y, rowHeight), 0);
        row->setBounds (0, y, getWidth(), height);
        y += height;
    }
}

void QBGroupPopupMenu::ListOfGroups::mouseDown (const juce::MouseEvent&)
{
    owner->dragScroller.beginTracking();
}

void QBGroupPopupMenu::ListOfGroups::mouseUp (const juce::MouseEvent& e)
{
    // A press that became a scroll chooses nothing.
    if (owner->dragScroller.hasDragged())
        return;

    // A release that began on the list itself, not on a row, gives null here.
    auto* row = dynamic_cast<QBTextButton*> (e.originalComponent);

    if (row == nullptr)
        return;

    const auto name = row->getProperties()[groupProperty].toString();

    if (name.isEmpty())
        return;

    owner->groups->loadGroupWithName (name, (juce::uint8) owner->layer);
    owner->groups->setShowGroupPopup (false, nullptr, -1);
}

//==============================================================================
QBGroupPopupMenu::QBGroupPopupMenu (QBManager& owner)
    : manager (owner),
      groups (&owner.getLibraryManager().getGroupManager()),
      list (std::make_unique<ListOfGroups> (*this)),
      frame (*this, *list),
      dragScroller (frame.viewport)
{
    frame.upButton.setComponentID (areaID);
    frame.downButton.setComponentID (areaID);
}

// Members go in reverse order of declaration: the drag scroller and the frame before the list the
// frame was built on.
QBGroupPopupMenu::~QBGroupPopupMenu() = default;

void QBGroupPopupMenu::resized()
{
    if (anchor == nullptr)
        return;

    // Above the anchor, from 23 % of the height down to a small gap over it.
    const auto height = (float) getHeight();
    const auto r = getLocalArea (anchor, anchor->getLocalBounds()).toFloat();
    const auto top = height * boxTopPercent / 100.0f;

    // With a height of 1000 and an anchor at y 600 the box runs from 230 to 595; an anchor too
    // high up gives height 0, not a negative one.
    box = { r.getX(), top, r.getWidth(), juce::jmax (r.getY() - height * gapPercent / 100.0f - top, 0.0f) };
    frame.layOut (box, itemHeightPercent, list->getNumRows(), selectedIndex);
}

void QBGroupPopupMenu::paint (juce::Graphics& g)
{
    if (anchor != nullptr)
        frame.paint (g, box);
}

bool QBGroupPopupMenu::hitTest (int x, int y)
{
    // Clicks beside the box go to what lies underneath.
    return anchor != nullptr && box.contains ((float) x, (float) y);
}
