/*
 * Builds one row of an effect chain's slot stack, lets an effect be dragged by its name onto
 * another row, and copies it there. A drag carries only a short text naming layer and slot; the
 * receiving row checks that text against the row the drag really began on, then reads the effect
 * from the source chain and stores it in its own. Selection, on/off look and drag-over state are
 * kept as flags, which the text colour and the next paint turn into colours. The row holds no
 * effect data itself.
 */
#include "editor/layers/QBEffectSelector.h"

#include "core/QBManager.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/framework/QBUndoStep.h"
#include "editor/layers/QBEffectSlotNames.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"

namespace
{
    const juce::String descriptionPrefix { "Effect " };

    constexpr float handleWidthPercent = 8.85f;        // of the row's width
    constexpr float freeRightPercent = 7.7f;           // of the row's width, right of the menu
    constexpr float handleInsetPercent = 36.88f;       // of the row's height
    constexpr float menuFontPercent = 19.158f;         // of the row's height
    constexpr float nameButtonWidthPercent = 67.0f;    // of the row's width, less the next
    constexpr float nameButtonTrimPercent = 6.0f;
    constexpr float dragTextPercent = 35.0f;           // of the name button's height
    constexpr float textKerning = 0.1f;
    const juce::Colour dragPillColour { 0xff464557 };

    // Reads one character as a digit from 0 to `highest`, else gives nothing. With `highest` 3,
    // '3' gives 3, while '4' and '-' give nothing. The index must lie inside the text, so the
    // caller checks the length first.
    std::optional<int> digitIn (const juce::String& text, int index, int highest)
    {
        const auto c = text[index];
        return c >= '0' && c <= '0' + highest ? std::optional<int> (c - '0') : std::nullopt;
    }
}

//==============================================================================
QBEffectSelector::QBDraggableButton::QBDraggableButton (QBEffectSelector& row)
    : QBTextButton (juce::Colours::transparentBlack), owner (row)
{
    ignoreRightButton = true;
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    setAlpha (0.0f);
}

void QBEffectSelector::QBDraggableButton::mouseDrag (const juce::MouseEvent& e)
{
    // The threshold scales with the row: a button 40 pixels high needs 20 pixels of travel, so a
    // slightly shaky click still counts as a click.
    const auto threshold = juce::roundToInt ((float) getHeight() * 0.5f);

    // Drag events keep arriving during a gesture; the flag lets only the first one past the
    // threshold start a drag, until mouseUp clears it.
    if (! isDragging && e.getDistanceFromDragStart() >= threshold)
    {
        // The negated pointer position puts the picture's top left corner where the button's is,
        // so the picture appears to lift off the row in place.
        const auto offset = -e.getPosition();
        startDragging (owner.getDragDescription(), this, juce::ScaledImage (createDragImage(), 1.0), true, &offset);
        isDragging = true;
    }

    QBTextButton::mouseDrag (e);
}

void QBEffectSelector::QBDraggableButton::mouseUp (const juce::MouseEvent& e)
{
    isDragging = false;
    owner.repaint();
    QBTextButton::mouseUp (e);
}

juce::Image QBEffectSelector::QBDraggableButton::createDragImage() const
{
    const auto width = juce::jmax (1, getWidth()), height = juce::jmax (1, getHeight());
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);

    g.setColour (dragPillColour);
    g.fillRoundedRectangle (image.getBounds().toFloat(), (float) height / 2.0f);

    g.setColour (juce::Colours::white);
    g.setFont (QBFonts::getSemiBoldFont ((float) height * dragTextPercent / 100.0f, textKerning));
    // Menu ids run one ahead of the name table, so id 1 shows name 0. The menu must have an id
    // selected here; the constructor selects 1.
    g.drawText (QBUI::effectTypeNames[owner.typeMenu.getSelectedId() - 1], image.getBounds(), juce::Justification::centred, false);
    return image;
}

// Used both when a drag asks whether it may land and again at the drop, so the two decisions
// follow the same test.
QBEffectSelector* QBEffectSelector::QBDraggableButton::findSourceRow (const SourceDetails& details) const
{
    // Only a name button of this instance's editor: another instance's drag would name slots
    // of chains this one doesn't own. Its description must name the row it came from.
    auto* source = dynamic_cast<QBDraggableButton*> (details.sourceComponent.get());

    if (source == nullptr || &source->owner.manager != &owner.manager)
        return nullptr;

    // The text must agree with the source button's own row: "Effect 02" is accepted only from the
    // row of layer 0, slot 2.
    const auto address = readDragDescription (details.description);
    const SlotAddress sourceRow { source->owner.layerIndex, source->owner.slotIndex };
    return address.has_value() && *address == sourceRow ? &source->owner : nullptr;
}

bool QBEffectSelector::QBDraggableButton::isInterestedInDragSource (const SourceDetails& details)
{
    return findSourceRow (details) != nullptr;
}

void QBEffectSelector::QBDraggableButton::itemDragEnter (const SourceDetails&)
{
    // The row is repainted, not just the button, because the row's paint reads this flag to choose
    // the menu box's fill.
    isDragOver = true;
    owner.repaint();
}

void QBEffectSelector::QBDraggableButton::itemDragExit (const SourceDetails&)
{
    endDragOver();
}

void QBEffectSelector::QBDraggableButton::itemDropped (const SourceDetails& details)
{
    if (auto* source = findSourceRow (details))
        owner.copyEffectFrom ({ source->layerIndex, source->slotIndex });

    isDragging = false;
    endDragOver();
}

void QBEffectSelector::QBDraggableButton::endDragOver()
{
    isDragOver = false;
    owner.repaint();
}

//==============================================================================
QBEffectSelector::QBEffectSelector (QBManager& owner, juce::int8 layer, juce::uint8 slot)
    : manager (owner), layerIndex (layer), slotIndex (slot), position (slot), nameButton (*this)
{
    // An opaque component must cover its whole area, which paint does by filling it first.
    setOpaque (true);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    // Ids start at 1 because a ComboBox keeps 0 for "nothing selected".
    for (int type = 0; type < numEffectTypes; ++type)
        typeMenu.addItem (QBUI::effectTypeNames[type], type + 1);

    typeMenu.setSelectedId (1, juce::dontSendNotification);
    typeMenu.setJustificationType (juce::Justification::centred);
    typeMenu.setColour (juce::ComboBox::textColourId, juce::Colour (dimTextColour));
    typeMenu.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    typeMenu.setColour (juce::ComboBox::backgroundColourId, QBUI::themeHighlightColour);
    typeMenu.setLookAndFeel (&menuLookAndFeel);
    addAndMakeVisible (typeMenu);
    typeMenu.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    menuLookAndFeel.arrowXPercent = 86.234f;
    menuLookAndFeel.menuTextHeightPercent = 24.5f;

    activeButton.drawBackground = false;
    activeButton.setClickingTogglesState (true);
    auto* off = QBImages::getDrawable ("active_off");
    activeButton.setImages (off, nullptr, nullptr, off, QBImages::getDrawable ("active_on"));
    addAndMakeVisible (activeButton);

    // Added last, so it lies above the menu and the toggle and gets the mouse wherever it overlaps
    // them.
    addAndMakeVisible (nameButton);

    // The menu's arrow lights while the pointer is over the menu, whichever child is under it.
    for (auto* child : getChildren())
        child->addMouseListener (this, true);
}

QBEffectSelector::~QBEffectSelector()
{
    // The look belongs to this row, so the menu lets go of it before the members are destroyed.
    typeMenu.setLookAndFeel (nullptr);
}

std::optional<QBEffectSelector::SlotAddress> QBEffectSelector::readDragDescription (const juce::var& description)
{
    if (! description.isString())
        return std::nullopt;

    const auto text = description.toString();

    if (! text.startsWith (descriptionPrefix))
        return std::nullopt;

    const auto body = text.substring (descriptionPrefix.length());
    // Only the master's form has three characters. "-13" gives layer -1 and slot 3; "-1" alone has
    // two, is read as a layer digit and a slot digit, and fails on the '-'.
    const auto master = body.length() == 3 && body.startsWith ("-1");

    if (! master && body.length() != 2)
        return std::nullopt;

    const auto layer = master ? std::optional<int> (-1) : digitIn (body, 0, 3);
    const auto slot = digitIn (body, body.length() - 1, 3);

    if (! layer.has_value() || ! slot.has_value())
        return std::nullopt;

    return SlotAddress { *layer, *slot };
}

juce::String QBEffectSelector::getDragDescription() const
{
    return descriptionPrefix + juce::String ((int) layerIndex) + juce::String ((int) slotIndex);
}

void QBEffectSelector::setSelected (bool shouldBeSelected)
{
    isSelected = shouldBeSelected;
    // Set without notification, so showing a selection doesn't act like a click on the button.
    nameButton.setToggleState (shouldBeSelected, juce::dontSendNotification);
    updateTextColour();
    repaint();
}

void QBEffectSelector::setActiveLook (bool active)
{
    activeLook = active;
    updateTextColour();
}

void QBEffectSelector::updateTextColour()
{
    // An empty slot never looks chosen, whatever its flags say.
    const auto bright = isSelected && activeLook && typeMenu.getSelectedId() != 1;
    typeMenu.setColour (juce::ComboBox::textColourId, bright ? juce::Colours::white : juce::Colour (dimTextColour));
}

// Any negative index means the master, so source and target rows of either kind go through the
// same lookup.
QBAudioProcessorGraph& QBEffectSelector::chainOf (int layer) const
{
    return layer < 0 ? manager.getMaster().getEffectChain() : manager.getLayer (layer).getEffectChain();
}

QBAudioProcessorGraph& QBEffectSelector::getChain() const
{
    return chainOf (layerIndex);
}

void QBEffectSelector::copyEffectFrom (SlotAddress source)
{
    // Dropping a row on itself ends here, before an undo step is opened.
    if (source == SlotAddress { layerIndex, slotIndex })
        return;

    QBUndoStep::record (manager.getActionManager(), [&]
    {
        // Source and target may be slots of the same chain, so the element is fetched before
        // anything is written. It is held until the end of the step, while the chain is given just
        // a pointer to it.
        const auto element = chainOf (source.layerIndex).getSlotElement (source.slotIndex);

        if (element == nullptr)
            return;

        const auto fromSuffix = QBEffectSlotNames::suffix (source.layerIndex, source.slotIndex);
        const auto toSuffix = QBEffectSlotNames::suffix (layerIndex, slotIndex);

        QBEffectSlotNames::copyModulationTargets (manager, fromSuffix, toSuffix);
        getChain().setEffectInSlot (element.get(), slotIndex, true);
        QBEffectSlotNames::clearControllerAssignments (manager, toSuffix);
    });
}

//==============================================================================
void QBEffectSelector::paint (juce::Graphics& g)
{
    g.fillAll (QBUI::themeHighlightColour);

    // The inset is taken from the height but applied on all four sides: a row 40 high gives 14,
    // leaving a handle 12 high.
    const auto inset = (int) ((float) getHeight() * handleInsetPercent / 100.0f);

    if (auto* handle = QBImages::getDrawable ("preset_menu_off"))
        handle->drawWithin (g, handleArea.reduced (inset).toFloat(),
                            juce::RectanglePlacement::fillDestination | juce::RectanglePlacement::centred, 0.5f);

    // The menu paints after the row, with the fill chosen here.
    menuLookAndFeel.bodyColour = juce::Colour (nameButton.isDragOver ? dragOverBoxColour
                                                                      : isSelected ? selectedBoxColour : boxColour);
}

void QBEffectSelector::resized()
{
    // For a row of 400 by 40, the handle takes 35 pixels and the menu the next 335, leaving 30
    // free at the right. Fractions are cut off at each step, and widths are kept from going below
    // zero.
    const auto width = getWidth(), height = getHeight();
    const auto handleWidth = (int) ((float) width * handleWidthPercent / 100.0f);
    handleArea = { 0, 0, handleWidth, height };

    const auto menuWidth = juce::jmax (0, juce::jmax (0, width - handleWidth) - (int) ((float) width * freeRightPercent / 100.0f));
    typeMenu.setBounds (handleWidth, 0, menuWidth, height);
    menuLookAndFeel.menuFontHeight = (float) height * menuFontPercent / 100.0f;

    activeButton.setBounds (handleWidth + menuWidth / 100, 0, height, height);

    const auto nameWidth = (int) (nameButtonWidthPercent * (float) width / 100.0f);
    // The position is centred using the untrimmed width, so the trim comes off the right end only.
    // In a row 400 wide the button runs from 68 to 312, and the menu, which ends at 370, keeps the
    // clicks beyond it.
    nameButton.setBounds (handleWidth + (menuWidth - nameWidth) / 2, 0,
                          juce::jmax (0, nameWidth - (int) (nameButtonTrimPercent * (float) width / 100.0f)), height);
}

void QBEffectSelector::mouseEnter (const juce::MouseEvent& e)
{
    // Events also come from the children, in their own coordinates, so the position is converted
    // to the row's first. Over the handle the test fails and the arrow stays as it was.
    if (typeMenu.getBounds().contains (e.getEventRelativeTo (this).getPosition()))
    {
        menuLookAndFeel.arrowAlwaysOn = true;
        repaint();
    }
}

// Runs on leaving any child too. Moving from the menu to the name button turns the arrow off, and
// the enter event that follows turns it on again.
void QBEffectSelector::mouseExit (const juce::MouseEvent&)
{
    menuLookAndFeel.arrowAlwaysOn = false;
    repaint();
}
