/*
 * Builds the round-robin and sample-layer buttons as children of the owning editor and turns
 * presses on them into changes of the sound list. rebuild makes both rows anew from that list, and
 * a change made by a press comes back as another rebuild. Replaced buttons wait in retiredButtons
 * and are deleted later from the message loop. paintPanels takes its panel edges from the buttons'
 * positions, so layOut has to run after a rebuild and before painting. Blinks run on a shared
 * animator, one per component, and must be stopped before their button goes.
 */
#include "editor/sounds/QBSoundLayerRows.h"

#include "core/QBActionManager.h"
#include "core/QBManager.h"
#include "editor/framework/QBBoxSliderWithTitle.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBUndoStep.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/QBSoundsManager.h"

namespace
{
const juce::Colour panelColour { 0xff1c1d24 };
const juce::Colour labelColour { 0xff9395aa };
const juce::Colour tempoBoxColour { 0xff1c1c23 }, tempoBoxBackground { 0xff25252f };

constexpr float cornerPercent = 17.78f;
constexpr float buttonMarginPercent = 10.0f, buttonTextPercent = 50.0f;
constexpr float tempoBoxCornerPercent = 13.6f, tempoBoxTitlePercent = 40.1f;
constexpr int modeListWidthInButtons = 5;

/** Darker than the "on" body, as the pressed body of the sound editor's layer buttons. */
juce::Colour pressedBodyOf (juce::Colour onColour)
{
    constexpr float darker = 0.71428573f;
    // Each channel is scaled and cut to a whole number: the 67, 65 and 83 of layerOnColour become
    // 47, 46 and 59.
    const auto scaled = [] (juce::uint8 channel) { return (juce::uint8) (int) ((float) channel * darker); };
    return juce::Colour (scaled (onColour.getRed()), scaled (onColour.getGreen()), scaled (onColour.getBlue()));
}

void showEnabled (juce::Component& component, bool enabled)
{
    component.setEnabled (enabled);
    component.setAlpha (enabled ? 1.0f : QBSoundLayerRows::disabledAlpha);
}

void setUpModeList (juce::ComboBox& list, juce::LookAndFeel& look)
{
    // Item IDs start at 1 because a ComboBox keeps 0 for "nothing selected". The code reads and
    // sets indices instead, so the sound list sees the modes as 0, 1 and 2 in this order.
    list.addItemList ({ "SEQUENTIAL", "RANDOM NON-REP", "RANDOM" }, 1);
    list.setLookAndFeel (&look);
}
} // namespace

const juce::Colour QBSoundLayerRows::layerOnColour { 0xff434153 };
// Must stay below layerOnColour, from which it is computed: statics of one file are initialised in
// the order of their definitions.
const juce::Colour QBSoundLayerRows::layerOffColour { pressedBodyOf (layerOnColour) };
const juce::String QBSoundLayerRows::chooserTitle { "PLEASE SELECT A SAMPLE..." };

// The list comes as a function because the current one can change during the life of the rows. It
// is not called here; the rows stay empty until rebuild.
QBSoundLayerRows::QBSoundLayerRows (juce::Component& owner, QBManager& instrument, std::function<QBSoundsManager&()> list)
    : editor (owner), manager (instrument), currentList (std::move (list)), animator (qbr::Animator::getShared())
{
    modeListLook.bodyColour = panelColour;
    modeListLook.bodyCornerPercent = cornerPercent;
    modeListLook.arrowXPercent = 85.0f;
    setUpModeList (roundRobinModeList, modeListLook);
    setUpModeList (sampleLayerModeList, modeListLook);
}

QBSoundLayerRows::~QBSoundLayerRows()
{
    // A deletion still waiting in the message loop must not run on a destroyed object.
    cancelPendingUpdate();

    // The animator is shared and can outlive the rows, while its steps refer to these buttons, so
    // their steps are stopped before the buttons are destroyed.
    for (auto* row : { &roundRobinButtons, &sampleLayerButtons, &retiredButtons })
        for (auto& button : *row)
            animator->stop (button.get());

    // The lists hold a plain pointer to modeListLook, which must be taken back before the look is
    // destroyed.
    roundRobinModeList.setLookAndFeel (nullptr);
    sampleLayerModeList.setLookAndFeel (nullptr);
}

void QBSoundLayerRows::addModeLists()
{
    editor.addAndMakeVisible (roundRobinModeList);
    editor.addAndMakeVisible (sampleLayerModeList);
}

void QBSoundLayerRows::attachModeLists()
{
    // One undo step per choice; "nothing chosen" is no order and changes nothing.
    roundRobinModeList.onChange = [this]
    {
        const auto mode = roundRobinModeList.getSelectedItemIndex();

        if (mode >= 0)
            QBUndoStep::record (manager.getActionManager(), [&] { currentList().setRoundRobinMode (mode); });
    };

    // A sound's sample-layer order is not part of the undo history.
    sampleLayerModeList.onChange = [this]
    {
        const auto mode = sampleLayerModeList.getSelectedItemIndex();

        if (mode >= 0)
            currentList().setSampleRoundRobinMode (mode);
    };
}

//==============================================================================
std::unique_ptr<QBTextButton> QBSoundLayerRows::makeLayerButton (const juce::String& text)
{
    auto button = std::make_unique<QBTextButton>();
    button->setButtonText (text);
    button->fillColour = button->fillPressedColour = layerOffColour;
    button->fillOnColour = layerOnColour;
    // showEnabled already fades the whole button, so the text keeps its normal colour when
    // disabled instead of being dimmed twice.
    button->textDisabledColour = button->textColour;
    button->marginXPercent = button->marginYPercent = buttonMarginPercent;
    button->cornerPercent = cornerPercent;
    button->textHeightPercent = buttonTextPercent;
    return button;
}

QBTextButton& QBSoundLayerRows::addButton (std::vector<std::unique_ptr<QBTextButton>>& row, const juce::String& text, bool numbered)
{
    row.push_back (makeLayerButton (text));
    auto& button = *row.back();
    // Numbered buttons can stay lit to mark the current layer; "+" stands for no layer and keeps
    // no state.
    button.setClickingTogglesState (numbered);
    editor.addAndMakeVisible (button);
    return button;
}

// Takes a row's buttons off the editor without deleting them. The rebuild may have been started by
// the onMouseUp of one of these buttons, which has to live until that callback returns.
void QBSoundLayerRows::retire (std::vector<std::unique_ptr<QBTextButton>>& buttons)
{
    for (auto& button : buttons)
    {
        animator->stop (button.get());
        editor.removeChildComponent (button.get());
        // Moving the pointer leaves the button at its address, so a callback still running in it
        // stays valid.
        retiredButtons.push_back (std::move (button));
    }

    buttons.clear();

    if (! retiredButtons.empty())
        triggerAsyncUpdate();
}

void QBSoundLayerRows::handleAsyncUpdate()
{
    // Runs from the message loop, when the mouse callback that led to the rebuild has returned.
    retiredButtons.clear();
}

void QBSoundLayerRows::rebuild()
{
    auto& list = currentList();
    rebuildRoundRobinRow (list);
    rebuildSampleLayerRow (list);
}

void QBSoundLayerRows::rebuildRoundRobinRow (QBSoundsManager& list)
{
    retire (roundRobinButtons);

    const auto layers = list.getRoundRobinLayerCount();

    // One button more than there are layers, up to maxButtons: 3 layers give "1", "2", "3" and
    // "+", while maxButtons layers leave no room for "+".
    for (int j = 0; j <= layers && j < maxButtons; ++j)
    {
        const auto numbered = j < layers;
        auto& button = addButton (roundRobinButtons, numbered ? juce::String (j + 1) : juce::String ("+"), numbered);
        button.setToggleState (j == list.getCurrentRoundRobinLayer(), juce::dontSendNotification);
        // The handler keeps the list the row was built from, so the index is applied to the layers
        // that the row shows.
        button.onMouseUp = [this, &list, j] (const juce::MouseEvent& e) { roundRobinReleased (list, j, e); };
    }

    // Three buttons mean two layers and "+". With a single layer there is no order to choose.
    showEnabled (roundRobinModeList, roundRobinButtons.size() >= 3);
    roundRobinModeList.setSelectedItemIndex (list.getRoundRobinMode(), juce::dontSendNotification);
}

void QBSoundLayerRows::rebuildSampleLayerRow (QBSoundsManager& list)
{
    retire (sampleLayerButtons);

    // A row only for one selected sound: with none or several it is a lone disabled "+".
    auto* sound = list.getNumSelectedSounds() == 1 ? list.getSelectedSound() : nullptr;
    // A null sound gives 0 layers, and the code below reads the sound only when there is at least
    // one, so it needs no further null check.
    const auto layers = sound != nullptr ? sound->getNumLoadedSampleLayers() : 0;

    // With 0 layers the loop still runs once, for the "+".
    for (int i = 0; i <= layers && i < maxButtons; ++i)
    {
        const auto numbered = i < layers;
        auto& button = addButton (sampleLayerButtons, numbered ? juce::String (i + 1) : juce::String ("+"), numbered);

        if (numbered)
            button.setToggleState (i == sound->selectedSampleLayer.load(), juce::dontSendNotification);

        showEnabled (button, layers != 0);
        // The handler belongs to the button it refers to, so the reference cannot outlive it.
        button.onMouseUp = [this, &button, i, numbered] (const juce::MouseEvent& e) { sampleLayerReleased (button, i, ! numbered, e); };
    }

    showEnabled (sampleLayerModeList, layers > 1);

    // Without a sound the list is blanked, so it does not go on showing the order of the one shown
    // before.
    if (layers != 0)
        sampleLayerModeList.setSelectedItemIndex (sound->getSampleLayerOrder(), juce::dontSendNotification);
    else
        sampleLayerModeList.setText ({}, juce::dontSendNotification);
}

//==============================================================================
void QBSoundLayerRows::roundRobinReleased (QBSoundsManager& list, int index, const juce::MouseEvent& e)
{
    const auto layers = list.getRoundRobinLayerCount();
    // A press held for exactly longPressMs already counts as long.
    const auto longPress = e.getLengthOfMousePress() >= longPressMs;

    // The list's own operations refresh the editor, which rebuilds this row.
    if (index < layers)
    {
        // A long press removes the layer, a short one makes it current. Either call may retire the
        // pressed button, so nothing touches it afterwards.
        if (longPress)
            list.removeRoundRobinLayer (index);
        else
            list.setCurrentRoundRobinLayer (index);
    }
    else if (index == layers)
    {
        list.addRoundRobinLayer();   // a long press on "+" is a click too; nothing past eight
    }
}

void QBSoundLayerRows::sampleLayerReleased (QBTextButton& button, int index, bool isAddButton, const juce::MouseEvent& e)
{
    // Keeps a release on the disabled "+" of a row without a single selected sound from opening
    // the file chooser.
    if (! button.isEnabled())
        return;

    // The length of the press does not matter for "+".
    if (isAddButton)
    {
        chooseSampleLayerFile();
        return;
    }

    auto& list = currentList();

    if (e.getLengthOfMousePress() >= longPressMs)
        list.removeSampleLayer (index);
    else
        list.setCurrentSampleLayer (index);
}

void QBSoundLayerRows::chooseSampleLayerFile()
{
    QBFileChooser::Request request;
    request.title = chooserTitle;
    request.initialFileOrDirectory = manager.getSampleBrowseFolder();
    // The pattern comes from layer 0 whichever layer is being edited; the chosen file goes to the
    // current list.
    request.filePatterns = manager.getLayer (0).getSamplerEngine().getSounds().getSampleFileWildcard();
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    // The file joins the sound that is current when the answer comes; the browse folder stays.
    fileChooser.launch (request, [this] (const juce::URL& chosen)
    {
        // Any URL that is not a local file, an empty one included, adds nothing.
        if (chosen.isLocalFile())
            currentList().addSampleLayer (QBSampleLocation::fromFile (chosen.getLocalFile()));
    });
}

//==============================================================================
void QBSoundLayerRows::layOut (juce::Rectangle<int> row)
{
    const auto side = (float) row.getHeight();

    // Both rows get the same rectangle and fill it from opposite ends. The sample row runs in
    // reverse, with "1" at the far right, "+" to the left of the numbers and the mode list last.
    // In a row 30 high, buttons are 30 wide, the gap 10 and the list 150.
    const auto layOutRow = [&] (std::vector<std::unique_ptr<QBTextButton>>& buttons, juce::ComboBox& modeList,
                                 juce::FlexBox::Direction direction)
    {
        juce::FlexBox box;
        box.flexDirection = direction;

        for (auto& button : buttons)
            box.items.add (juce::FlexItem (*button).withWidth (side));

        // An empty item that only keeps a gap between the buttons and the mode list.
        box.items.add (juce::FlexItem().withWidth (side / 3.0f));
        box.items.add (juce::FlexItem (modeList).withWidth (side * (float) modeListWidthInButtons));
        box.performLayout (row);
    };

    layOutRow (roundRobinButtons, roundRobinModeList, juce::FlexBox::Direction::row);
    layOutRow (sampleLayerButtons, sampleLayerModeList, juce::FlexBox::Direction::rowReverse);
}

void QBSoundLayerRows::paintPanels (juce::Graphics& g, juce::Rectangle<int> reset, int editorWidth) const
{
    const auto W = (float) editorWidth;
    // Only the height and top of `reset` are used, to bring the panels into line with it.
    const auto h = (float) reset.getHeight(), top = (float) reset.getY();
    const auto corner = h * cornerPercent / 100.0f;
    const auto inset = h * 5.0f / 100.0f;

    // Each panel reaches just past its outermost button.
    const auto lastRoundRobin = roundRobinButtons.empty() ? 0.0f : (float) roundRobinButtons.back()->getRight();
    // Starts with no width and gets it from withRight: with W = 1000, h = 30 and the last button
    // ending at 300, the panel runs from 9.6 to 301.5.
    const auto roundRobinPanel = juce::Rectangle<float> (W * 0.96f / 100.0f, top, 0.0f, h).withRight (lastRoundRobin + inset);
    const auto leftmostSample = sampleLayerButtons.empty() ? W : (float) sampleLayerButtons.back()->getX();
    const auto samplePanel = juce::Rectangle<float> (leftmostSample - inset, top, 0.0f, h).withRight (W * 84.05f / 100.0f);

    g.setColour (panelColour);
    g.fillRoundedRectangle (roundRobinPanel, corner);
    g.fillRoundedRectangle (samplePanel, corner);

    g.setColour (labelColour);
    g.setFont (QBFonts::getMediumFont (h * 40.0f / 100.0f, 0.1f));

    const auto titleInset = h * 50.0f / 100.0f;
    const auto roundRobinTitle = juce::Rectangle<float> (roundRobinPanel.getX() + titleInset, top, juce::jmax (0.0f, W * 10.5f / 100.0f), h);
    g.drawFittedText ("ROUND ROBIN LAYERS", roundRobinTitle.toNearestInt(), juce::Justification::centredLeft, 1, 0.5f);

    if (! sampleLayerButtons.empty())
    {
        // In the reversed row front() is the rightmost button, so the title gets the space between
        // it and the panel's right edge.
        const auto& first = *sampleLayerButtons.front();
        const auto left = (float) first.getRight() + (float) first.getHeight() * 5.0f / 100.0f;
        const auto sampleTitle = juce::Rectangle<float> (left, top, 0.0f, h).withRight (samplePanel.getRight() - titleInset);
        g.drawFittedText ("SAMPLE LAYERS", sampleTitle.toNearestInt(), juce::Justification::centredRight, 1, 0.5f);
    }
}

//==============================================================================
juce::Colour QBSoundLayerRows::blinkColour (juce::Colour target, int countdown)
{
    // A countdown of 0 gives the target itself, and higher values move it towards white, halfway
    // at 100. At 25 the factor is 0.8, so a channel of 67 becomes 104.
    const auto towardsTarget = 1.0f / (1.0f + (float) countdown / 100.0f);
    const auto channel = [towardsTarget] (juce::uint8 c) { return (juce::uint8) (int) (255.0f - (255.0f - (float) c) * towardsTarget); };
    return juce::Colour (channel (target.getRed()), channel (target.getGreen()), channel (target.getBlue()));
}

void QBSoundLayerRows::applyBlink (QBTextButton& button, int countdown)
{
    // The body grows as the margin shrinks: 5 at a countdown of 20, and back to the usual 10 at 0.
    button.marginXPercent = button.marginYPercent = buttonMarginPercent - 0.25f * (float) countdown;
    button.fillColour = button.fillPressedColour = blinkColour (layerOffColour, countdown);
    button.fillOnColour = blinkColour (layerOnColour, countdown);
}

void QBSoundLayerRows::blink (juce::Component& component, std::function<void (int)> look)
{
    // A new blink starts over; the step ends by itself, or with its component.
    animator->animate (&component, [target = juce::Component::SafePointer<juce::Component> (&component), look = std::move (look),
                                    countdown = blinkTicks]() mutable
    {
        // `look` holds a plain reference to the component, so it must not be called once that is
        // gone.
        if (target == nullptr)
            return false;

        // Counting before drawing makes the last call use 0, where the colours and margins are the
        // normal ones. The blink thus needs no separate reset before it returns false.
        --countdown;
        look (countdown);
        target->repaint();
        return countdown > 0;
    });
}

void QBSoundLayerRows::blinkRoundRobinLayer (int index)
{
    // The range is that of the buttons, "+" included: with 3 layers, index 3 blinks the "+". Other
    // indices are ignored, since the row may have changed since the request.
    if (! juce::isPositiveAndBelow (index, (int) roundRobinButtons.size()))
        return;

    auto& button = *roundRobinButtons[(size_t) index];
    blink (button, [&button] (int countdown) { applyBlink (button, countdown); });
}

void QBSoundLayerRows::blinkSampleLayer (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) sampleLayerButtons.size()))
        return;

    auto& button = *sampleLayerButtons[(size_t) index];
    blink (button, [&button] (int countdown) { applyBlink (button, countdown); });
}

void QBSoundLayerRows::blinkTempoBox (QBBoxSliderWithTitle& box)
{
    blink (box, [&box] (int countdown)
    {
        // The plate ends on tempoBoxColour itself. Nothing here restores an earlier look, so the
        // box keeps these plate settings after the blink.
        box.plateColour = blinkColour (tempoBoxColour, countdown);
        box.plateBackgroundColour = tempoBoxBackground;
        box.plateCornerPercent = tempoBoxCornerPercent;
        box.setOpaque (true);

        // A new title size needs a new layout. After the first tick the values match, so the box
        // is not laid out again on each step.
        if (box.titleFontHeightPercent != tempoBoxTitlePercent)
        {
            box.titleFontHeightPercent = tempoBoxTitlePercent;
            box.resized();
        }
    });
}
