#include "editor/framework/QBArpPatternPopupMenu.h"

#include "core/QBManager.h"

QBArpPatternPopupMenu::List::List (QBArpPatternPopupMenu& popup) : owner (&popup)
{
}

void QBArpPatternPopupMenu::List::prepareToShow()
{
    owner->plate.record ("prepareToShow");
}

QBArpPatternPopupMenu::QBArpPatternPopupMenu (QBManager& owner)
    : manager (owner), patterns (&owner.getArpsManager()), list (std::make_unique<List> (*this)), plate (&owner, "PATTERNS")
{
    addAndMakeVisible (*list);
    patterns->addListener (this);
}

QBArpPatternPopupMenu::~QBArpPatternPopupMenu()
{
    patterns->removeListener (this);
}

void QBArpPatternPopupMenu::showPatternsPopupChanged (bool show, juce::Component* newAnchor)
{
    if (show && newAnchor != nullptr)
    {
        anchor = newAnchor;
        selectedIndex = -1;
        list->prepareToShow();
        resized();
    }

    if (show)
        toFront (true);

    setVisible (show);
}

void QBArpPatternPopupMenu::patternsListChanged()
{
    if (isVisible() && anchor != nullptr)
    {
        selectedIndex = -1;
        list->prepareToShow();
        resized();
    }
}

void QBArpPatternPopupMenu::mouseDown (const juce::MouseEvent& e)
{
    if (! box.contains (e.position) && patterns->isPatternsPopupShown())
        patterns->setShowPatternsPopup (false, nullptr);
}

void QBArpPatternPopupMenu::paint (juce::Graphics& g)
{
    if (anchor != nullptr)
        plate.paint (g, box.toNearestInt());
}

void QBArpPatternPopupMenu::resized()
{
    if (anchor == nullptr || anchor->getParentComponent() == nullptr)
        return;

    // Below the anchor, as wide as a quarter of the editor.
    const auto anchorArea = getLocalArea (anchor, anchor->getLocalBounds()).toFloat();
    box = juce::Rectangle<float> (anchorArea.getX(), anchorArea.getBottom(), (float) getWidth() * 0.25f,
                                  (float) getHeight() * itemHeightPercent * 6.0f / 100.0f)
              .constrainedWithin (getLocalBounds().toFloat());
    list->setBounds (box.toNearestInt());
}
