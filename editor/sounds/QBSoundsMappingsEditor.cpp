/*
 * Draws the selected layer's sounds as boxes over a grid of keys (across) and velocities (up), and
 * turns clicks, lassos, menus, file drops and the bottom bar into edits of that layer. Edits go to
 * the layer's engine or sound list, and the listener callbacks at the end bring the view up to
 * date from there. Boxes are rebuilt when the list changes and only moved or repainted otherwise.
 * Layout runs in a fixed order, from grid to keyboard to key columns, then boxes and the
 * background image, since each step reads the one before.
 */
#include "editor/sounds/QBSoundsMappingsEditor.h"

#include "core/QBManager.h"
#include "editor/framework/QBEditor.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBUndoStep.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/sampler/QBLayer.h"
#include "library/QBLibraryManager.h"

#include <algorithm>

namespace
{
constexpr float textKerning = 0.1f;
constexpr juce::uint32 buttonColour = 0xff26272f;
constexpr juce::uint32 rootNoteTextColour = 0xff9395aa;
constexpr juce::uint32 previewOffColour = 0xff434153;
constexpr juce::uint32 previewOnColour = 0xff484ff3;
constexpr juce::uint32 previewTextColour = 0xffcdd1e3;
constexpr juce::uint32 lassoFillColour = 0x80484ff3;
constexpr juce::uint32 lassoOutlineColour = 0xff484ff3;
constexpr juce::uint32 dropOutlineColour = 0x80ffffff;
constexpr float buttonTextPercent = 42.0f;
constexpr float buttonCornerPercent = 15.0f;
constexpr float menuTextPercent = 29.0f;
// The zoom buttons repeat while held: the first repeat comes after 250 ms, the next ones every 50
// ms.
constexpr int zoomFirstRepeatMs = 250, zoomRepeatMs = 50;
// In pixels. A drag on a box beyond this distance cancels the pending press-and-hold menu.
constexpr int holdCancelDistance = 8;
// These two values of dropSpread stack the files by velocity on a single key, the second in
// reversed file order. Any other value is the number of keys each file takes.
constexpr int velocitySpread = 0, reversedVelocitySpread = 13;
constexpr int topMappedKey = 127;

/** p % of a length, as the layout computes it: the product in float, the division in double. */
float gridPercentOf (float length, float percentage)
{
    return (float) ((double) (length * percentage) / 100.0);
}

bool isBlackKey (int key)
{
    return juce::MidiMessage::isMidiNoteBlack (key);
}

// The look shared by the row's plain buttons. They fire on the press, not on the release.
void styleRowButton (QBTextButton& button, const juce::String& text)
{
    button.setButtonText (text);
    button.setTriggeredOnMouseDown (true);
    button.textHeightPercent = buttonTextPercent;
    button.marginXPercent = button.marginYPercent = 0.0f;
    button.cornerPercent = buttonCornerPercent;
    button.fillColour = juce::Colour (buttonColour);
}
} // namespace

//==============================================================================
QBSoundsMappingsEditor::QBPreviewButton::QBPreviewButton()
    : QBTextButton (juce::Colours::transparentBlack)
{
}

// The play or stop icon sits in the right 30% of the button, inset by amounts taken from the
// height so that it keeps its proportions. The jmax calls keep a very flat or narrow button from
// giving a negative size.
juce::Rectangle<float> QBSoundsMappingsEditor::QBPreviewButton::getIconArea() const
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto iconWidth = juce::jmin (width, width * 30.0f / 100.0f);
    const auto rest = width - iconWidth;
    // For a button of 100 x 20 the icon strip is 30 wide and the rest 70, so x = 70 + 7.6 - 7 =
    // 70.6, y = 7.34, width = 30 - 15.2 = 14.8 and height = 4.8.
    return { width - iconWidth + 0.38f * height - rest * 10.0f / 100.0f, 0.367f * height,
             juce::jmax (iconWidth - 0.76f * height, 0.0f), juce::jmax (0.24f * height, 0.0f) };
}

void QBSoundsMappingsEditor::QBPreviewButton::paintButton (juce::Graphics& g, bool, bool down)
{
    paintShared (*this, g, down);

    const auto on = getToggleState();
    const auto width = getWidth(), height = getHeight();
    const auto inset = (int) ((float) width * 2.0f / 100.0f);

    g.setFont (QBFonts::getMediumFont ((float) height * buttonTextPercent / 100.0f, textKerning));
    g.setColour (on ? juce::Colours::white : juce::Colour (previewTextColour));
    g.drawFittedText (getButtonText(), inset, 0, juce::jmax (0, width - 2 * inset), height, juce::Justification::centred, 1);

    if (auto* icon = QBImages::getDrawable (on ? "preview_stop" : "preview_sound_play"))
        icon->drawWithin (g, getIconArea(), juce::RectanglePlacement::centred, 1.0f);
}

//==============================================================================
QBSoundsMappingsEditor::QBSoundsMappingsEditor (QBManager& owner)
    : manager (owner)
{
    // Holds because paint() fills the whole area before anything else is drawn.
    setOpaque (true);
    setName ("MAPPINGS");
    setComponentID ("MAPPINGS");
    setWantsKeyboardFocus (true);

    keyboard = std::make_unique<QBKeyboard> (manager.getMidiManager().getKeyboardState(), manager);
    keyboard->setWantsKeyboardFocus (false);
    addAndMakeVisible (*keyboard);

    rangeBar = std::make_unique<QBScrollAndRangeBar>();
    rangeBar->addListener (this);
    rangeBar->excludeEdges = true;
    addAndMakeVisible (*rangeBar);
    rangeBar->minimumRange = minimumBarSpan;
    rangeBar->resetStart = (float) QBSamplerEngineMPE::defaultKeyboardRangeMin / 126.0f;
    rangeBar->resetEnd = (float) QBSamplerEngineMPE::defaultKeyboardRangeMax / 126.0f;
    showRangeOnBar();

    buildButtons();
    buildRootNoteBox();

    previewButton = std::make_unique<QBPreviewButton>();
    previewButton->setClickingTogglesState (true);
    previewButton->setTriggeredOnMouseDown (true);
    previewButton->setButtonText ("PREVIEW");
    previewButton->marginXPercent = previewButton->marginYPercent = 0.0f;
    previewButton->textHeightPercent = buttonTextPercent;
    previewButton->cornerPercent = buttonCornerPercent;
    previewButton->fillColour = juce::Colour (previewOffColour);
    previewButton->fillOnColour = juce::Colour (previewOnColour);
    previewButton->textColour = juce::Colour (previewTextColour);
    // The button has already toggled itself when this runs, so its state is the wanted one. The
    // engine's answer comes back through previewSelectedSoundChanged.
    previewButton->onClick = [this] { getEngine().setPreviewSelectedSound (previewButton->getToggleState()); };
    addAndMakeVisible (*previewButton);

    // The layout has to be skipped here: resized() places the zoom buttons, which are not built
    // until further down, and would dereference null pointers.
    updateKeyboardRange (true);

    lasso.setColour (juce::LassoComponent<QBSoundMappedComponent*>::lassoFillColourId, juce::Colour (lassoFillColour));
    lasso.setColour (juce::LassoComponent<QBSoundMappedComponent*>::lassoOutlineColourId, juce::Colour (lassoOutlineColour));

    popupLAF.menuTextHeightPercent = menuTextPercent;
    popupLAF.fitMenuWidthToText = true;
    popupMenu.setLookAndFeel (&popupLAF);

    buildZoomButtons();

    // Runs when a press has been held long enough. Only a held right button opens the menu;
    // mouseUp handles the short right click.
    touchAndHold.callback = [this] (const juce::MouseEvent* event)
    {
        if (event->mods.isRightButtonDown())
            showSoundPopup (*event);
    };

    // Registered last, so that a callback finds every child component already built.
    registerListeners (true);
}

// The timer and the listeners go first so that nothing calls back into a half-destroyed editor.
// The lasso selection holds raw pointers to boxes and is emptied before the boxes are deleted.
QBSoundsMappingsEditor::~QBSoundsMappingsEditor()
{
    touchAndHold.stopTimer();
    registerListeners (false);
    rangeBar->removeListener (this);
    lassoSelection.deselectAll();
    removeChildComponent (&lasso);
    mappedBoxes.clear();
}

// Listens to every layer, not just the shown one, so the page can change layers without
// registering again. Callbacks that name their engine have to be filtered, as keyboardRangeChanged
// does. Adding and removing must walk the same set of objects.
void QBSoundsMappingsEditor::registerListeners (bool add)
{
    for (int i = 0; i < QBManager::numLayers; ++i)
    {
        auto& engine = manager.getLayer (i).getSamplerEngine();

        if (add)
        {
            engine.addListener (this);
            engine.getSounds().addListener (this);
        }
        else
        {
            engine.removeListener (this);
            engine.getSounds().removeListener (this);
        }
    }

    auto& groups = manager.getLibraryManager().getGroupManager();

    if (add)
        groups.addListener (this);
    else
        groups.removeListener (this);
}

void QBSoundsMappingsEditor::buildButtons()
{
    mapAcrossButton = std::make_unique<QBTextButton> (juce::Colours::transparentBlack);
    removeSoundButton = std::make_unique<QBTextButton> (juce::Colours::transparentBlack);
    selectFromMidiButton = std::make_unique<QBTextButton> (juce::Colours::transparentBlack);

    styleRowButton (*mapAcrossButton, "MAP SAMPLE ACROSS KEYBOARD");
    styleRowButton (*removeSoundButton, "REMOVE SOUND");
    styleRowButton (*selectFromMidiButton, "SELECT SOUND FROM MIDI");
    selectFromMidiButton->setClickingTogglesState (true);

    mapAcrossButton->onClick = [this] { asUndoStep ([this] { getSounds().setSoundAcrossKeyboard(); }); };
    removeSoundButton->onClick = [this] { asUndoStep ([this] { getSounds().removeSelectedSounds(); }); };

    // Selection, not an edit: no undo step.
    selectFromMidiButton->onClick = [this]
    {
        const auto on = selectFromMidiButton->getToggleState();

        // Passes on only a real change, so a click that leaves the list's flag as it already is
        // makes no call.
        if (getSounds().selectNoteFromMidiActive.load() != on)
            getSounds().setSelectNoteFromMidiActive (on);
    };

    for (auto* button : { mapAcrossButton.get(), removeSoundButton.get(), selectFromMidiButton.get() })
        addAndMakeVisible (*button);
}

void QBSoundsMappingsEditor::buildRootNoteBox()
{
    rootNoteBox = std::make_unique<QBBoxSliderWithArrows> (true);
    auto& slider = rootNoteBox->slider;
    slider.setRange (0.0, topMappedKey, 1.0);

    // Set silently: a notification would run the value callback and record an edit that nobody
    // made. With no selected sound the slider keeps its initial value.
    if (auto* current = getSounds().getSelectedSound())
        slider.setValue (current->getRootNote(), juce::dontSendNotification);

    rootNoteBox->title = "ROOT NOTE";
    rootNoteBox->drawBackground = true;
    rootNoteBox->backgroundColour = juce::Colour (buttonColour);
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (rootNoteTextColour));
    rootNoteBox->sliderLAF.textJustification = juce::Justification::centred;
    rootNoteBox->sliderLAF.labelFontHeightPercent = 33.7f;
    rootNoteBox->fontHeightPercent = 40.1f;
    rootNoteBox->titleXPercent = 11.8f;
    rootNoteBox->leftArrowOffsetPercent = 57.0f;
    rootNoteBox->rightArrowOffsetPercent = 97.0f;
    rootNoteBox->sliderWidthPercent = 156.5f;

    // A drag is one step from start to end; an arrow's step or a typed value is one of its own.
    auto& history = manager.getActionManager();
    slider.onDragStart = [&history] { history.beginAction(); };
    slider.onDragEnd = [&history] { history.commitAction(); };
    slider.onValueChange = [this, &history]
    {
        // An empty layer has nothing to edit, so leaving here keeps an empty step out of the undo
        // history.
        if (getSounds().getNumSounds() == 0)
            return;

        QBUndoStep::record (history, [this] { setRootNote ((int) rootNoteBox->slider.getValue()); });
    };

    addAndMakeVisible (*rootNoteBox);
}

void QBSoundsMappingsEditor::buildZoomButtons()
{
    zoomInButton = std::make_unique<QBTextButton> (juce::Colours::transparentBlack);
    zoomOutButton = std::make_unique<QBTextButton> (juce::Colours::transparentBlack);

    for (auto* button : { zoomInButton.get(), zoomOutButton.get() })
    {
        // The -1 keeps the repeat rate constant; a positive value would make it speed up while the
        // button is held.
        button->setRepeatSpeed (zoomFirstRepeatMs, zoomRepeatMs, -1);
        button->drawBackground = false;
        button->textColour = juce::Colours::white;
        addAndMakeVisible (*button);
    }

    zoomInButton->setButtonText ("+");
    zoomOutButton->setButtonText ("-");
    zoomInButton->onClick = [this] { zoomIn(); };
    zoomOutButton->onClick = [this] { zoomOut(); };
}

//==============================================================================
int QBSoundsMappingsEditor::getLayerIndex() const
{
    // Clamps the manager's value to an existing layer, so getEngine() and getSounds() have a valid
    // one even when the manager's number is out of range. Both look the layer up on every call, so
    // no reference outlives a change of layer.
    return juce::jlimit (0, QBManager::numLayers - 1, manager.getSoundEditorLayer());
}

QBSamplerEngineMPE& QBSoundsMappingsEditor::getEngine() const
{
    return manager.getLayer (getLayerIndex()).getSamplerEngine();
}

QBSoundsManager& QBSoundsMappingsEditor::getSounds() const
{
    return getEngine().getSounds();
}

// Runs the edit through the shared undo history, so that whatever it changes is recorded as a
// step.
void QBSoundsMappingsEditor::asUndoStep (const std::function<void()>& edit)
{
    QBUndoStep::record (manager.getActionManager(), edit);
}

//==============================================================================
void QBSoundsMappingsEditor::showRangeOnBar()
{
    const auto start = (float) getEngine().getKeyboardRangeMin() / 126.0f;
    const auto end = (float) getEngine().getKeyboardRangeMax() / 126.0f;

    if (start > 0.0f && end < 1.0f)
    {
        rangeBar->setRange (start, end, false);
        rangeBar->repaint();
    }
}

// Copies the engine's key range to the keyboard, limited to 0..127 and with the upper end never
// below the lower. An unchanged range is not set again.
void QBSoundsMappingsEditor::showRangeOnKeyboard()
{
    const auto lowest = juce::jlimit (0, topMappedKey, getEngine().getKeyboardRangeMin());
    const auto highest = juce::jlimit (lowest, topMappedKey, getEngine().getKeyboardRangeMax());

    if (lowest != keyboard->getRangeStart() || highest != keyboard->getRangeEnd())
        keyboard->setAvailableRange (lowest, highest);
}

// The full refresh: bar, keyboard, boxes, then the layout. New boxes have no bounds until
// resized() has run, so a caller that passes true must see to it that a layout follows.
void QBSoundsMappingsEditor::updateKeyboardRange (bool skipLayout)
{
    showRangeOnBar();
    showRangeOnKeyboard();
    keyboard->updateShowing();
    rebuildBoxes();

    if (! skipLayout)
        resized();
}

// Throws all boxes away and makes one for each sound of the current round-robin layer. The
// selection set is emptied first because it would otherwise keep pointers to deleted boxes.
void QBSoundsMappingsEditor::rebuildBoxes()
{
    lassoSelection.deselectAll();
    mappedBoxes.clear();

    // The sounds are taken in one go, so that the list cannot change between counting and
    // fetching them.
    juce::ReferenceCountedArray<QBSamplerSound> shown;
    auto& sounds = getSounds();

    {
        // Held only while the sounds are collected. The array counts references, so the sounds
        // stay alive after the lock is released and the components can be built outside it.
        const juce::ScopedLock sl (sounds.getLock());
        const auto roundRobinLayer = sounds.getCurrentRoundRobinLayer();

        for (auto* sound : sounds.getSounds())
            if (sound->getRoundRobinLayer() == roundRobinLayer)
                shown.add (sound);
    }

    for (auto* sound : shown)
    {
        auto box = std::make_unique<QBSoundMappedComponent> (sound, manager);
        // The editor hears the box's own mouse events too, which is why the mouse methods ask
        // comesFromBox(). False leaves out events from children of the box.
        box->addMouseListener (this, false);
        addAndMakeVisible (*box);

        // Overlapping sounds are common, so selected boxes are raised above the others. False
        // leaves the keyboard focus where it is.
        if (sound->selected.load())
            box->toFront (false);
        else
            box->toBack();

        box->repaint();
        mappedBoxes.push_back (std::move (box));
    }
}

//==============================================================================
void QBSoundsMappingsEditor::resized()
{
    const auto width = (float) getWidth(), height = (float) getHeight();

    // At 1000 x 500 the grid starts at x = 86.2, y = 276.5 and measures about 827.6 x 169.9. The
    // bar, the keyboard and the limits of the boxes are all taken from it.
    gridArea = { gridPercentOf (width, 8.62f), gridPercentOf (height, 55.3f), gridPercentOf (width, 82.76f), gridPercentOf (height, 33.97f) };

    rangeBar->setBounds (juce::roundToInt (gridArea.getX()), juce::roundToInt (gridPercentOf (height, 90.9f)),
                         juce::roundToInt (gridArea.getWidth()), juce::roundToInt (juce::jmax (gridPercentOf (height, 8.0f), 0.0f)));
    zoomOutButton->setBoundsRelative (0.047f, 0.891f, 0.0423f, 0.11f);
    zoomInButton->setBoundsRelative (0.91f, 0.891f, 0.0423f, 0.11f);

    const auto keyboardTop = gridArea.getY() + gridPercentOf (height, 17.97f);
    keyboard->setBounds (juce::roundToInt (gridArea.getX()), juce::roundToInt (keyboardTop), juce::roundToInt (gridArea.getWidth()),
                         juce::roundToInt (juce::jmax (gridArea.getBottom() - keyboardTop, 0.0f)));

    const auto span = getEngine().getKeyboardRangeMax() - getEngine().getKeyboardRangeMin();
    // The jmax avoids a division by zero when both ends of the range are the same key.
    const auto keyWidth = gridArea.getWidth() / (float) juce::jmax (1, span);

    if (keyWidth > 0.0f)
        keyboard->setKeyWidth (keyWidth);

    // The mapping area is 56.4% of the height, centred and then moved up by 6.7%. At a height of
    // 500 that is 282 pixels starting at 109 - 33 = 76. fileDragMove computes the same vertical
    // band for itself, so the two must be changed together.
    const auto keysHeight = (int) (getHeight() * 56.4 / 100);
    mappingArea = { (getWidth() - keyboard->getWidth()) / 2, (getHeight() - keysHeight) / 2 + (int) (getHeight() * -6.7 / 100),
                    keyboard->getWidth(), juce::jmax (keysHeight, 0) };

    // One column for each key shown, read back from the keyboard after its bounds and key width
    // are set, so the columns line up with the drawn keys. Painting, hit tests and box layout all
    // use this list.
    keyColumns.clear();

    for (auto key = keyboard->getLowestVisibleKey(); key <= keyboard->getRangeEnd(); ++key)
    {
        // The key's rectangle is relative to the keyboard; adding the keyboard's position turns it
        // into this editor's coordinates.
        const auto column = keyboard->getRectangleForKey (key) + keyboard->getPosition().toFloat();
        keyColumns.push_back ({ key, column.getX(), (float) mappingArea.getY(), column.getWidth(), (float) mappingArea.getHeight() });
    }

    layOutBoxes();
    layOutButtonRow();
    // Comes last because the image shows the new columns, and its hint text depends on whether
    // there are boxes.
    renderBackground();
}

// Places each box from its sound's ranges: keys give the left and right edges, velocities the top
// and bottom. Without columns there is nothing to measure against, and the boxes keep their old
// bounds.
void QBSoundsMappingsEditor::layOutBoxes()
{
    if (keyColumns.empty())
        return;

    const auto first = keyColumns.front().key, last = keyColumns.back().key;
    const auto unit = (float) mappingArea.getHeight() / 127.0f;
    const auto bottom = (float) mappingArea.getBottom();

    auto columnOf = [this] (int key) -> const KeyColumn*
    {
        for (const auto& column : keyColumns)
            if (column.key == key)
                return &column;

        return nullptr;
    };

    for (auto& box : mappedBoxes)
    {
        const auto& sound = *box->sound;
        const auto low = sound.getKeyRangeLow(), high = sound.getKeyRangeHigh();

        auto left = 0.0f, right = gridArea.getWidth();

        // Limiting the key to the shown ones makes a sound that starts left of the view begin at
        // the first column instead of finding no column at all.
        if (const auto* column = columnOf (juce::jlimit (first, last, low)))
            left = column->x;

        // The upper key is taken as exclusive here: a sound with the range 60 to 63 ends at the
        // right edge of key 62.
        if (const auto* column = columnOf (juce::jlimit (first, last, high - 1)))
            right = column->x + column->width;

        left = juce::jlimit (gridArea.getX(), gridArea.getRight(), left);
        right = juce::jlimit (gridArea.getX(), gridArea.getRight(), right);

        // Velocity grows upwards. With an area 254 high a unit is 2 pixels, so velocities 64 to
        // 127 run from 254 to 128 pixels above the bottom. Rounding the edges and not the height
        // lets sounds that share a limit meet on the same pixel.
        const auto topEdge = juce::roundToInt (bottom - (float) sound.getVelocityRangeHigh() * unit);
        const auto bottomEdge = juce::roundToInt (bottom - (float) sound.getVelocityRangeLow() * unit);

        box->setBounds (juce::roundToInt (juce::jmin (left, right)), juce::jmin (topEdge, bottomEdge),
                        juce::roundToInt (juce::jmax (right - left, 0.0f)), juce::jmax (bottomEdge - topEdge, 0));
        // A sound wholly outside the shown keys has been squeezed into an edge column by the
        // limits above, so it must be hidden.
        box->setVisible (high >= first && low <= last);
    }
}

// The items take 79.5% of the editor's width in a row of 82.55%, and the remainder is spread
// between them: at a width of 1000, about 30 pixels over five gaps, 6 each.
void QBSoundsMappingsEditor::layOutButtonRow()
{
    const auto width = (float) getWidth();

    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    row.flexWrap = juce::FlexBox::Wrap::noWrap;
    row.alignItems = juce::FlexBox::AlignItems::stretch;
    row.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;

    row.items.add (juce::FlexItem (*previewButton).withWidth (width * 11.1f / 100.0f));
    row.items.add (juce::FlexItem (*mapAcrossButton).withWidth (width * 17.2f / 100.0f));
    row.items.add (juce::FlexItem (*selectFromMidiButton).withWidth (width * 17.2f / 100.0f));
    row.items.add (juce::FlexItem (*rootNoteBox).withWidth (width * 13.0f / 100.0f));
    // An empty item that holds a gap open before the remove button.
    row.items.add (juce::FlexItem().withWidth (width * 11.0f / 100.0f));
    row.items.add (juce::FlexItem (*removeSoundButton).withWidth (width * 10.0f / 100.0f));

    row.performLayout (juce::Rectangle<int> ((int) (width * 0.0868f), (int) ((float) getHeight() * 0.0361f),
                                             (int) (width * 0.8255f), (int) ((float) getHeight() * 0.08f)));
}

// Draws the key columns, and the hint for an empty view, into an image once per layout, so that
// paint() only has to copy it. A change to anything drawn here shows only after this has run
// again.
void QBSoundsMappingsEditor::renderBackground()
{
    // An image cannot have an empty size; paint() checks for the invalid image left here.
    if (getWidth() <= 0 || getHeight() <= 0)
    {
        backgroundImage = {};
        return;
    }

    backgroundImage = juce::Image (juce::Image::RGB, getWidth(), getHeight(), true);
    juce::Graphics g (backgroundImage);
    g.fillAll (juce::Colour (backgroundColour));

    {
        const juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (mappingArea);

        const auto lowest = getEngine().getKeyboardRangeMin(), highest = getEngine().getKeyboardRangeMax();

        for (const auto& column : keyColumns)
        {
            if (column.key < lowest || column.key > highest)
                continue;

            g.setColour (juce::Colour (isBlackKey (column.key) ? blackColumnColour : whiteColumnColour));
            // One pixel is left free at the bottom of the column.
            g.fillRect (column.x, column.y, column.width, juce::jmax (column.height - 1.0f, 0.0f));
        }
    }

    // The hint is for a view without boxes, which is also the case when only other round-robin
    // layers hold sounds.
    if (! mappedBoxes.empty())
        return;

    const auto textWidth = (int) (getWidth() * 50 / 100);
    g.setColour (juce::Colours::white);
    g.setFont (QBFonts::getRegularFont ((float) getHeight() * 2.96f / 100.0f, textKerning));
    g.drawText (emptyText, (getWidth() - textWidth) / 2, (int) (getHeight() * 41 / 100), textWidth, (int) (getHeight() * 10 / 100),
                juce::Justification::centred, false);
}

void QBSoundsMappingsEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));

    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::centred);

    // Keeps the drop preview inside the mapping area, since a wide spread near the last key can
    // reach past it.
    g.reduceClipRegion (mappingArea);
    paintDropPreview (g);
}

// Outlines where the dragged files would land, from the key and spread that fileDragMove stored. A
// file count of zero means no drag is going on, and a drop key of -1 matches no column; either way
// nothing is drawn.
void QBSoundsMappingsEditor::paintDropPreview (juce::Graphics& g) const
{
    if (dropFileCount <= 0)
        return;

    auto found = std::find_if (keyColumns.begin(), keyColumns.end(), [this] (const KeyColumn& c) { return c.key == dropKey; });

    if (found == keyColumns.end())
        return;

    const auto height = (float) getHeight();
    const auto shrink = height * 0.8f / 100.0f;
    const auto corner = height * 0.4f / 100.0f;

    auto draw = [&] (juce::Rectangle<float> area)
    {
        area.setHeight (juce::jmax (0.0f, area.getHeight() - shrink));
        g.setColour (juce::Colour (dropPreviewColour));
        g.fillRoundedRectangle (area, corner);
        g.setColour (juce::Colour (dropOutlineColour));
        g.drawRoundedRectangle (area, corner, 0.5f);
    };

    const auto& column = *found;
    const auto count = dropFileCount;

    if (dropSpread == velocitySpread || dropSpread == reversedVelocitySpread)
    {
        // The files share the key's column in equal bands from the bottom up. Four files in a
        // column 200 high get 50 each, the first at y + 150 and the last at the top.
        const auto band = column.height / (float) count;

        for (int j = 0; j < count; ++j)
        {
            const auto below = juce::jmin (column.height, (float) j * band);
            const auto bandHeight = juce::jmin (column.height - below, band);
            draw ({ column.x, column.y + (column.height - below) - bandHeight, column.width, bandHeight });
        }

        return;
    }

    const auto index = (size_t) std::distance (keyColumns.begin(), found);

    for (size_t j = 0; j < (size_t) count && index + j < keyColumns.size(); ++j)
    {
        // Each file starts one spread further right. With even columns 10 wide and a spread of 3,
        // the second file starts at its column's 10 plus 1 * 2 * 10, so at 30, right after the
        // first file's 30 pixels.
        const auto x = keyColumns[index + j].x + (float) j * (float) (dropSpread - 1) * column.width;
        draw ({ x, column.y, (float) dropSpread * column.width, column.height });
    }
}

//==============================================================================
int QBSoundsMappingsEditor::findKeyAt (float x, float y) const
{
    for (const auto& column : keyColumns)
        if (x >= column.x && y >= column.y && x < column.x + column.width && y < column.y + column.height)
            return column.key;

    return -1;
}

int QBSoundsMappingsEditor::velocityAt (int y) const
{
    const auto clamped = juce::jlimit (mappingArea.getY(), mappingArea.getBottom(), y);
    // The factor is 1/128, so an area 256 high has steps of 2 pixels. The top gives 127, and the
    // very bottom gives 128 steps, or -1, which the next line lifts to 0.
    const auto steps = (int) ((float) (clamped - mappingArea.getY()) / ((float) mappingArea.getHeight() * 0.0078125f));
    return juce::jmax (0, topMappedKey - steps);
}

//==============================================================================
void QBSoundsMappingsEditor::zoomIn()
{
    const auto lowest = juce::jlimit (0, topMappedKey - 1, getEngine().getKeyboardRangeMin() + 1);
    const auto highest = juce::jlimit (1, topMappedKey, getEngine().getKeyboardRangeMax() - 1);

    if (highest - lowest <= smallestZoomSpan)
        return;

    getEngine().setKeyboardRangeMin (lowest);
    getEngine().setKeyboardRangeMax (highest);
}

// Widens by one key at each end. An end already at 0 or 127 stays there while the other goes on
// moving.
void QBSoundsMappingsEditor::zoomOut()
{
    const auto lowest = juce::jlimit (0, topMappedKey - 1, getEngine().getKeyboardRangeMin() - 1);
    const auto highest = juce::jlimit (1, topMappedKey, getEngine().getKeyboardRangeMax() + 1);
    getEngine().setKeyboardRangeMin (lowest);
    getEngine().setKeyboardRangeMax (highest);
}

void QBSoundsMappingsEditor::setRootNote (int note)
{
    if (getSounds().getNumSounds() == 0)
        return;

    // The preview is stopped before the root note changes.
    getEngine().setPreviewSelectedSound (false);
    getSounds().setSoundRootNote (note);
}

// Silent for the same reason as in buildRootNoteBox: showing a value must not write it back as an
// edit. Without a selected sound the last value stays in the box.
void QBSoundsMappingsEditor::showCurrentRootNote()
{
    if (auto* current = getSounds().getSelectedSound())
        rootNoteBox->slider.setValue (current->getRootNote(), juce::dontSendNotification);
}

void QBSoundsMappingsEditor::repaintBoxes()
{
    for (auto& box : mappedBoxes)
        box->repaint();
}

//==============================================================================
bool QBSoundsMappingsEditor::comesFromBox (const juce::MouseEvent& e)
{
    return e.eventComponent != nullptr && e.eventComponent->getName() == QBSoundMappedComponent::boxName;
}

// A right press starts the hold timer. A left press on the free area clears the selection and
// starts a lasso; a left press on a box does nothing here.
void QBSoundsMappingsEditor::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        touchAndHold.start (e);
        return;
    }

    if (e.mods.isLeftButtonDown() && ! comesFromBox (e))
    {
        getSounds().unSelectAllSounds();
        addChildComponent (lasso);
        // The event is converted to this editor's coordinates, which are also those of the boxes
        // the lasso is compared with.
        lasso.beginLasso (e.getEventRelativeTo (this), this);
    }
}

void QBSoundsMappingsEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (comesFromBox (e))
    {
        if (e.getDistanceFromDragStart() > holdCancelDistance && touchAndHold.isTimerRunning())
            touchAndHold.stopTimer();

        return;
    }

    // The lasso is a child only between a press on the free area and its release, so this ignores
    // drags that did not start one.
    if (e.mods.isLeftButtonDown() && lasso.getParentComponent() == this)
        lasso.dragLasso (e.getEventRelativeTo (this));
}

void QBSoundsMappingsEditor::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        // A hold that already opened the menu leaves the release nothing to do.
        if (! e.mouseWasDraggedSinceMouseDown() && ! popupShowing)
            showSoundPopup (e);

        // Without this the timer could still fire after a short click and open the menu a second
        // time.
        touchAndHold.stopTimer();
        return;
    }

    // A left release on a box gets here too, without a lasso, so clicks on boxes also end in
    // finishSelection().
    lasso.endLasso();
    removeChildComponent (&lasso);
    finishSelection();
}

// Settles the current sound after a click or lasso. Exactly one selected sound becomes the current
// one; any other number leaves none and stops the preview, which plays a single sound.
void QBSoundsMappingsEditor::finishSelection()
{
    auto& sounds = getSounds();
    const auto selected = sounds.getSelectedSounds();

    if (selected.size() == 1)
    {
        sounds.setSelectSound (selected.front(), false);
        return;
    }

    // Several (or none): no current sound, the selection stays.
    getEngine().setPreviewSelectedSound (false);
    sounds.setSelectSound (nullptr, true);
}

// Called repeatedly while the lasso is dragged. The result array is left unfilled: the selection
// lives in each sound's own flag, where finishSelection() and the boxes find it, and not in the
// lasso's set.
void QBSoundsMappingsEditor::findLassoItemsInArea (juce::Array<QBSoundMappedComponent*>&, const juce::Rectangle<int>& area)
{
    // Only ever adds: a sound the lasso touched stays selected when the lasso shrinks.
    if (area.isEmpty())
        return;

    for (auto& box : mappedBoxes)
    {
        if (box->getWidth() <= 0 || box->getHeight() <= 0 || ! box->getBounds().intersects (area))
            continue;

        {
            const juce::ScopedLock sl (box->sound->lock);
            box->sound->selected.store (true);
        }

        box->repaint();
    }
}

juce::SelectedItemSet<QBSoundMappedComponent*>& QBSoundsMappingsEditor::getLassoSelection()
{
    return lassoSelection;
}

//==============================================================================
void QBSoundsMappingsEditor::showSoundPopup (const juce::MouseEvent& e)
{
    // Remembered because the menu answers later, when the mouse may be elsewhere; an import then
    // starts at this key.
    targetKey = findKeyAt ((float) e.x, (float) e.y);
    popupMenu.clear();

    if (comesFromBox (e))
    {
        popupMenu.addItem (duplicateItem, "DUPLICATE");
        popupMenu.addItem (removeItem, "REMOVE");
    }
    else
    {
        popupMenu.addItem (importSamplesItem, "IMPORT SAMPLES...");
    }

    // Tells mouseUp that the hold has already opened the menu. handlePopupResult() clears it.
    popupShowing = true;

    const auto options = juce::PopupMenu::Options().withParentComponent (this);
    // The menu is asynchronous and the editor may be gone by the time it answers, hence the safe
    // pointer.
    auto answer = [safeThis = juce::Component::SafePointer<QBSoundsMappingsEditor> (this)] (int result)
    {
        if (safeThis != nullptr)
            safeThis->handlePopupResult (result);
    };

    // Inside a QBEditor the menu is opened by that editor; otherwise it is shown directly.
    if (auto* editor = findParentComponentOfClass<QBEditor>())
        editor->openContextMenu (popupMenu, options, std::move (answer));
    else
        popupMenu.showMenuAsync (options, std::move (answer));
}

void QBSoundsMappingsEditor::handlePopupResult (int result)
{
    // Cleared for every result, also when the menu is dismissed with 0, or later right clicks
    // would open nothing.
    popupShowing = false;

    switch (result)
    {
        case importSamplesItem: importSamples(); break;
        case duplicateItem:     asUndoStep ([this] { getSounds().duplicateSelectedSounds(); }); break;
        case removeItem:        asUndoStep ([this] { getSounds().removeSelectedSounds(); }); break;
        default: break;
    }
}

//==============================================================================
// File drops and imports.

bool QBSoundsMappingsEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (files.isEmpty() || ! juce::File::isAbsolutePath (files[0]))
        return false;

    const juce::File first (files[0]);

    if (first.isDirectory())
        return files.size() == 1;

    const auto extension = first.getFileExtension();

    if (extension.isEmpty())
        return true;

    const auto patterns = juce::StringArray::fromTokens (manager.getLayer (0).getSamplerEngine().getSounds().getSampleFileWildcard(), ";", "");

    // Each pattern is cut down to what follows its last asterisk: "*.wav" becomes ".wav" and so
    // matches "Kick.WAV", as case is ignored.
    for (const auto& pattern : patterns)
        if (pattern.trim().fromLastOccurrenceOf ("*", false, false).equalsIgnoreCase (extension))
            return true;

    return false;
}

void QBSoundsMappingsEditor::fileDragEnter (const juce::StringArray& files, int, int)
{
    // A non-zero count marks a running drag for both the preview and filesDropped.
    dropFileCount = files.size();
    resized();
    repaint();
}

// The pointer's column picks the key, and its height picks the spread: lowest at the bottom of the
// area, growing upwards in numDropBands equal bands. Outside the area the spread is 0.
void QBSoundsMappingsEditor::fileDragMove (const juce::StringArray&, int x, int y)
{
    const auto width = getWidth(), height = getHeight();
    const auto keysWidth = (int) (width * 82.04 / 100);
    const auto left = (width - keysWidth) / 2;
    const auto keysHeight = (int) (height * 56.4 / 100);
    const auto top = (height - keysHeight) / 2 - (int) (height * 6.7 / 100);
    const auto bottom = top + keysHeight;

    dropSpread = 0;

    if (x >= left && x < left + keysWidth && y >= top && y < bottom && keysHeight > 0)
        dropSpread = juce::jlimit (0, numDropBands - 1, (bottom - y) * numDropBands / keysHeight);

    dropKey = findKeyAt ((float) x, (float) y);
    repaint();
}

void QBSoundsMappingsEditor::fileDragExit (const juce::StringArray&)
{
    dropKey = -1;
    dropFileCount = 0;
    repaint();
}

void QBSoundsMappingsEditor::filesDropped (const juce::StringArray& files, int x, int y)
{
    // A drop that no drag-enter announced, or that came after a drag-exit, is ignored.
    if (dropFileCount == 0)
        return;

    // The key is taken from the drop position, while the spread is the one from the last drag
    // move.
    targetKey = findKeyAt ((float) x, (float) y);
    filesToLoad.clear();

    for (const auto& path : files)
    {
        if (! juce::File::isAbsolutePath (path))
            continue;

        const juce::File file (path);
        filesToLoad.add ({ juce::URL (file), file });
    }

    loadFiles (filesToLoad);
    dropFileCount = 0;
    repaint();
}

void QBSoundsMappingsEditor::importSamples()
{
    QBFileChooser::Request request;
    request.title = "PLEASE SELECT SOUNDS...";
    request.initialFileOrDirectory = QBFileChooser::existingFolderOrNone (manager.getSampleBrowseFolder());
    request.filePatterns = manager.getLayer (0).getSamplerEngine().getSounds().getSampleFileWildcard();
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                  | juce::FileBrowserComponent::canSelectMultipleItems;

    fileChooser.launchForResults (request, [safeThis = juce::Component::SafePointer<QBSoundsMappingsEditor> (this)] (const juce::Array<juce::URL>& chosen)
    {
        if (safeThis == nullptr)
            return;

        safeThis->filesToLoad.clear();

        for (const auto& url : chosen)
            if (url.getScheme() == "file")
                safeThis->filesToLoad.add ({ url, url.getLocalFile() });

        // Chosen files always go one to a key, upwards from the key that was right-clicked,
        // whatever spread an earlier drag left behind.
        safeThis->dropSpread = 1;
        safeThis->loadFiles (safeThis->filesToLoad);
    });
}

// Maps the files from targetKey on, either stacked by velocity on one key or side by side with
// `spread` keys each. Stacking uses a spread of 0, so the key does not advance between files.
void QBSoundsMappingsEditor::loadFiles (const juce::Array<FileToLoad>& files)
{
    // An empty or cancelled list changes nothing (an open undo step stays as it is).
    if (files.isEmpty())
        return;

    // A copy, because the reversal below must not change the caller's list.
    auto entries = files;
    auto spread = dropSpread;

    if (spread == reversedVelocitySpread)
        std::reverse (entries.begin(), entries.end());

    if (spread == reversedVelocitySpread)
        spread = velocitySpread;

    auto& sounds = getSounds();
    const auto count = entries.size();
    // Four files get steps of 31.75, which the loop turns into the velocities 0-30, 31-62, 63-94
    // and 95-127.
    const auto velocityStep = 127.0f / (float) count;
    nextLoadKey = targetKey;

    for (int i = 0; i < count; ++i)
    {
        const auto& file = entries.getReference (i).file;

        // A skipped entry uses up no key, but its velocity band stays empty because the bands are
        // counted by index.
        if (file.getFullPathName().isEmpty() || file.isDirectory())
            continue;

        // Ends the load once the keys run past 127. A target of -1, from a point on no column,
        // loads nothing.
        if (! juce::isPositiveAndNotGreaterThan (nextLoadKey, topMappedKey))
            break;

        // The next import dialog opens in this folder.
        manager.setSampleBrowseFolder (file.getParentDirectory());

        QBSoundSettings description;
        description.entries.push_back ({ QBSampleLocation::fromFile (file), 0 });
        description.repitchMode = 0;
        description.rootNote = description.mappedNote = nextLoadKey;
        description.keyRangeLow = nextLoadKey;
        // The upper key is exclusive in the layout: with a spread of 3 at key 60 the range is 60
        // to 63, the box covers 60, 61 and 62, and the next file starts at 63.
        description.keyRangeHigh = juce::jmax (nextLoadKey, nextLoadKey + spread);

        if (spread == velocitySpread)
        {
            const auto low = (int) ((float) i * velocityStep);
            description.velocityRangeLow = low;
            // The last file always reaches 127, so rounding leaves no gap at the top. With more
            // than 127 files a step is below 1 and the upper limit could fall under the lower;
            // jmax then gives a band of one velocity.
            description.velocityRangeHigh = i == count - 1 ? 127 : juce::jmax (low, (int) ((float) (i + 1) * velocityStep) - 1);
        }

        sounds.loadSoundFromFile (description, 0, sounds.getCurrentRoundRobinLayer(), true, true, true);
        sounds.allSoundsLoaded();
        nextLoadKey += spread;
    }
}

//==============================================================================
// Listeners.

void QBSoundsMappingsEditor::keyboardRangeChanged (QBSamplerEngineMPE* engine)
{
    // All layers report here, but only the shown one may move the view.
    if (engine != &getEngine())
        return;

    const auto start = (float) engine->getKeyboardRangeMin() / 127.0f;
    const auto end = (float) engine->getKeyboardRangeMax() / 127.0f;

    // Each end of the bar moves only if it stays at least minimumRange away from the other end.
    if (start >= 0.0f && start <= rangeBar->getEnd() - rangeBar->minimumRange)
        rangeBar->setMin (start, false);

    if (end <= 1.0f && end >= rangeBar->getStart() + rangeBar->minimumRange)
        rangeBar->setMax (end, false);

    // The keyboard takes the new range before resized(), which reads the key columns back from it.
    showRangeOnKeyboard();
    repaintBoxes();
    resized();
    repaint();
}

void QBSoundsMappingsEditor::previewSelectedSoundChanged (bool previewing)
{
    // Silent, so that showing the engine's state does not click the button and send the same state
    // back.
    previewButton->setToggleState (previewing, juce::dontSendNotification);
}

void QBSoundsMappingsEditor::soundsChanged()
{
    // The boxes are rebuilt, not patched, so it does not matter which layer's list has changed.
    updateKeyboardRange (false);
    repaint();
}

void QBSoundsMappingsEditor::allSoundsLoaded (QBSamplerSound*)
{
    updateKeyboardRange (false);
}

void QBSoundsMappingsEditor::soundsRemoved (bool, juce::uint8)
{
    // The list says for single removals too: the layout always follows.
    updateKeyboardRange (false);
}

// Selection changes neither the sounds nor their ranges, so the existing boxes are only restacked
// and repainted, and the root note box follows the current sound.
void QBSoundsMappingsEditor::selectedSoundChanged (QBSamplerSound*)
{
    for (auto& box : mappedBoxes)
    {
        if (box->sound->selected.load())
            box->toFront (false);
        else
            box->toBack();

        box->repaint();
    }

    showCurrentRootNote();
}

void QBSoundsMappingsEditor::soundMappedAcrossKeyboard (QBSamplerSound*)
{
    // Only key ranges have changed, so the boxes are moved and not rebuilt.
    resized();
}

void QBSoundsMappingsEditor::soundSettingsChanged (QBSamplerSound*)
{
    for (auto& box : mappedBoxes)
        if (box->sound->selected.load())
            box->repaint();
}

void QBSoundsMappingsEditor::soundRangeChanged (QBSamplerSound*)
{
    resized();
    showCurrentRootNote();
    repaintBoxes();
}

// Copies each sound's lit flag to its box as a brightness, so a box goes dark again on the first
// call after the flag is cleared.
void QBSoundsMappingsEditor::soundLitUp()
{
    for (auto& box : mappedBoxes)
    {
        box->litLevel = box->sound->litUp.load() ? QBSoundMappedComponent::litBrightness : 0.0f;
        box->repaint();
    }
}

void QBSoundsMappingsEditor::minChanged (QBScrollAndRangeBar* bar, float newStart)
{
    // The bar works in 0..1 and the product is cut to a whole key, so 0.5 becomes key 63. The
    // engine stores the range and keyboardRangeChanged updates the view.
    if (bar == rangeBar.get())
        getEngine().setKeyboardRangeMin ((int) (newStart * 127.0f));
}

void QBSoundsMappingsEditor::maxChanged (QBScrollAndRangeBar* bar, float newEnd)
{
    if (bar == rangeBar.get())
        getEngine().setKeyboardRangeMax ((int) (newEnd * 127.0f));
}

void QBSoundsMappingsEditor::rangeChanged (QBScrollAndRangeBar* bar, float newStart, float newEnd)
{
    if (bar != rangeBar.get())
        return;

    getEngine().setKeyboardRangeMin ((int) (newStart * 127.0f));
    getEngine().setKeyboardRangeMax ((int) (newEnd * 127.0f));
}

void QBSoundsMappingsEditor::currentGroupChanged (juce::String)
{
    // Another group can bring other sounds and another key range, so everything is built afresh.
    updateKeyboardRange (false);
}
