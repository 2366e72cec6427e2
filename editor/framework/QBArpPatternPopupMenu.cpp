#include "editor/framework/QBArpPatternPopupMenu.h"

#include "core/QBManager.h"
#include "editor/framework/QBImages.h"

namespace
{
constexpr float gapPercent = 0.5f;          // between the anchor and the box, % of the height
constexpr float boxBottomPercent = 76.0f;   // the box never reaches below this
constexpr int radioGroup = 34;
constexpr float rowTextHeightPercent = 32.0f;
constexpr int deleteWidthPercent = 150;     // of the row height
constexpr int deleteImageInsetPercent = 38;
} // namespace

//==============================================================================
QBArpPatternPopupMenu::List::List (QBArpPatternPopupMenu& popup)
    : owner (&popup)
{
}

QBArpPatternPopupMenu::List::~List() = default;

void QBArpPatternPopupMenu::List::prepareToShow()
{
    owner->selectedIndex = 0;

    // The rows of the build before last go now; the last build's rows wait for the next one,
    // since the click that asked for this build may still be running in one of them.
    retired.clear();

    for (auto& row : rows)
        retired.push_back (std::move (row));

    for (auto& button : deleteButtons)
        if (button != nullptr)
            retired.push_back (std::move (button));

    for (auto& component : retired)
        removeChildComponent (component.get());

    rows.clear();
    deleteButtons.clear();

    const auto& entries = owner->patterns->getPatterns();
    rows.reserve (entries.size());
    deleteButtons.reserve (entries.size());

    for (size_t i = 0; i < entries.size(); ++i)
        addRow (entries[i], (int) i);

    resized();
}

void QBArpPatternPopupMenu::List::addRow (const QBArpPatternEntry& entry, int index)
{
    auto row = std::make_unique<QBTextButton> (juce::Colours::transparentBlack);
    row->setClickingTogglesState (true);
    row->setTriggeredOnMouseDown (true);
    row->setRadioGroupId (radioGroup);
    row->hoverHighlight = true;
    row->setButtonText (entry.name);
    row->textHeightPercent = rowTextHeightPercent;
    row->textColour = QBUI::themeTextColour;
    row->textOnColour = juce::Colours::white;
    row->drawBackground = false;

    auto& patterns = *owner->patterns;

    if (entry.name == patterns.getLoadedPattern (patterns.getCurrentArpEngine()))
    {
        row->setToggleState (true, juce::dontSendNotification);
        owner->selectedIndex = index;
    }

    addAndMakeVisible (*row);

    // Rows that the radio group turns off are told as well: only the row now on is the choice.
    row->onClick = [&patterns, name = entry.name, button = row.get()]
    {
        if (! button->getToggleState())
            return;

        patterns.loadPattern (name);

        if (patterns.isPatternsPopupShown())
            patterns.setShowPatternsPopup (false, nullptr);
    };

    std::unique_ptr<QBDrawableButton> remove;

    if (! entry.isFactory)
    {
        remove = std::make_unique<QBDrawableButton> (juce::Colours::transparentBlack);
        remove->setImages (QBImages::getDrawable ("close_down"), nullptr, QBImages::getDrawable ("close_panel"));
        remove->drawBackground = false;
        remove->imageInsetPercent = deleteImageInsetPercent;
        // The popup stays open: the manager's list change rebuilds it.
        remove->onClick = [&patterns, name = entry.name] { patterns.removePattern (name); };
        addAndMakeVisible (*remove);
    }

    rows.push_back (std::move (row));
    deleteButtons.push_back (std::move (remove));
}

void QBArpPatternPopupMenu::List::resized()
{
    const auto rowHeight = QBPopupListFrame::rowHeightFor (owner->getHeight(), owner->itemHeightPercent);
    const auto width = getWidth();
    int y = 0;

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto height = juce::jmin (getHeight() - y, rowHeight);
        rows[i]->setBounds (0, y, width, juce::jmax (height, 0));

        if (auto* remove = deleteButtons[i].get())
        {
            const auto side = juce::jmin (width, rows[i]->getHeight() * deleteWidthPercent / 100);
            remove->setBounds (width - side, y, side, rows[i]->getHeight());
        }

        y += juce::jmax (height, 0);
    }
}

//==============================================================================
QBArpPatternPopupMenu::QBArpPatternPopupMenu (QBManager& owner)
    : manager (owner),
      patterns (&owner.getArpsManager()),
      list (std::make_unique<List> (*this)),
      frame (*this, *list)
{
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
        rebuild();
    }

    // Shown before it comes to the front, so that it can take the keyboard focus.
    setVisible (show);

    if (show)
        toFront (true);
}

void QBArpPatternPopupMenu::patternsListChanged()
{
    if (isVisible() && anchor != nullptr)
        rebuild();
}

void QBArpPatternPopupMenu::rebuild()
{
    selectedIndex = -1;
    list->prepareToShow();
    resized();
}

void QBArpPatternPopupMenu::resized()
{
    if (anchor == nullptr)
        return;

    // Below the anchor, after a small gap, down to 76 % of the height.
    const auto height = (float) getHeight();
    const auto r = getLocalArea (anchor, anchor->getLocalBounds()).toFloat();
    const auto bottom = height * boxBottomPercent / 100.0f;
    const auto top = r.getBottom() + height * gapPercent / 100.0f;

    box = { r.getX(), juce::jmin (bottom, top), r.getWidth(), juce::jmax (bottom - top, 0.0f) };
    frame.layOut (box, itemHeightPercent, list->getNumRows(), selectedIndex);
}

void QBArpPatternPopupMenu::paint (juce::Graphics& g)
{
    if (anchor != nullptr)
        frame.paint (g, box);
}

void QBArpPatternPopupMenu::mouseDown (const juce::MouseEvent& e)
{
    // The whole editor is the popup's: a press beside the box closes it.
    if (! box.contains (e.position) && patterns->isPatternsPopupShown())
        patterns->setShowPatternsPopup (false, nullptr);
}
