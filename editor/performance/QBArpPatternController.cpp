/*
 * Turns clicks on the pattern bar into calls to the pattern manager, and lets the manager's
 * notifications set what the bar shows. An arrow asks for a step of -1 or 1 through the list; the
 * menu, name and save buttons pass on the toggle state a click has just given them. The answers
 * come back through the listener methods, which set the toggles without a notification, so an
 * answer never turns into a new request. The name is read afresh from the manager on each refresh.
 */
#include "editor/performance/QBArpPatternController.h"

#include "core/QBManager.h"
#include "editor/framework/QBImages.h"

namespace
{
    constexpr juce::uint32 pageColour = 0xff373645;
    constexpr juce::uint32 barColour = 0xff25252f;
    constexpr float cornerPercent = 21.0f;          // of the height

    // Names this long or longer are cut to `shownLength` characters and "..".
    constexpr int longNameLength = 30;
    // With the two dots a cut name is 30 characters long, so no shown name exceeds that: 29
    // characters stay whole, 30 become 28 and "..".
    constexpr int shownLength = 28;

    // Column widths, in % of the width, taken from the right.
    constexpr float saveWidthPercent = 13.3364f;
    constexpr float menuWidthPercent = 7.54205f;
    constexpr float rightArrowWidthPercent = 15.7664f;
    constexpr float leftArrowWidthPercent = 11.0f;

    // Rounds towards zero, so a column is never wider than its share.
    int percentOf (int value, float percent)    { return (int) ((float) value * percent / 100.0f); }
}

QBArpPatternController::QBArpPatternController (QBManager& owner)
    : manager (owner), arps (owner.getArpsManager())
{
    setOpaque (true);

    leftArrow = makeImageButton ("pointer_left_on", 41);
    leftArrow->onClick = [this] { arps.stepPattern (-1); };

    rightArrow = makeImageButton ("pointer_right_on", 41);
    rightArrow->imageXOffsetPercent = -25;
    rightArrow->onClick = [this] { arps.stepPattern (1); };

    menuButton = makeImageButton ("menu_on", 47);
    menuButton->setClickingTogglesState (true);
    menuButton->onClick = [this] { showPatternsPopup (menuButton->getToggleState()); };

    saveButton = makeImageButton ("save_on", 36);
    saveButton->setClickingTogglesState (true);
    // The button has already flipped its own toggle when this runs. The manager is called only if
    // its state differs from the button's.
    saveButton->onClick = [this]
    {
        if (saveButton->getToggleState() != arps.isSaveArpPanelShown())
            arps.setShowSaveArpPanel (saveButton->getToggleState());
    };

    // Its fills all match the bar: only the text's colour shows the state.
    nameButton = std::make_unique<QBTextButton>();
    nameButton->setClickingTogglesState (true);
    nameButton->marginXPercent = nameButton->marginYPercent = 0.0f;
    nameButton->fillColour = nameButton->fillOnColour = nameButton->fillPressedColour = juce::Colour (barColour);
    nameButton->onClick = [this] { showPatternsPopup (nameButton->getToggleState()); };
    addAndMakeVisible (*nameButton);

    // Takes over what was already open before this bar began to listen. The name button has to
    // exist by now, as refreshName() writes to it.
    saveButton->setToggleState (arps.isSaveArpPanelShown(), juce::dontSendNotification);
    menuButton->setToggleState (arps.isPatternsPopupShown(), juce::dontSendNotification);
    nameButton->setToggleState (arps.isPatternsPopupShown(), juce::dontSendNotification);
    refreshName();

    arps.addListener (this);
}

QBArpPatternController::~QBArpPatternController()
{
    // Stops the notifications first, since the handlers use the buttons destroyed below.
    arps.removeListener (this);
    nameButton.reset();
    saveButton.reset();
    menuButton.reset();
    rightArrow.reset();
    leftArrow.reset();
}

std::unique_ptr<QBDrawableButtonWithAlpha> QBArpPatternController::makeImageButton (const char* image, int insetPercent)
{
    auto button = std::make_unique<QBDrawableButtonWithAlpha> (QBImages::getDrawable (image));
    button->normalAlpha = 0.5f;
    button->onAlpha = 1.0f;
    button->imageInsetPercent = insetPercent;
    addAndMakeVisible (*button);
    return button;
}

juce::String QBArpPatternController::getDisplayName (const juce::String& patternName)
{
    if (patternName.isEmpty())
        return "Pattern: Untitled";

    // juce::String counts code points.
    if (patternName.length() >= longNameLength)
        return patternName.substring (0, shownLength) + "..";

    return patternName;
}

void QBArpPatternController::showPatternsPopup (bool show)
{
    // The pattern manager rescans the list before it opens.
    arps.setShowPatternsPopup (show, this);
}

void QBArpPatternController::refreshName()
{
    const auto text = getDisplayName (arps.getLoadedPattern (arps.getCurrentArpEngine()));

    if (nameButton->getButtonText() != text)
        nameButton->setButtonText (text);
}

void QBArpPatternController::showSaveArpPanelChanged (bool show)
{
    saveButton->setToggleState (show, juce::dontSendNotification);
}

// The menu and name buttons stand for the same popup, but a click flips only one of them. This
// brings the other into line, and clears both when the popup closes.
void QBArpPatternController::showPatternsPopupChanged (bool show, juce::Component*)
{
    menuButton->setToggleState (show, juce::dontSendNotification);
    nameButton->setToggleState (show, juce::dontSendNotification);
}

void QBArpPatternController::loadedPatternChanged()
{
    refreshName();
}

void QBArpPatternController::paint (juce::Graphics& g)
{
    // The component is opaque, so it must fill every pixel itself: the page's colour shows in the
    // corners outside the rounded bar.
    g.fillAll (juce::Colour (pageColour));
    g.setColour (juce::Colour (barColour));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), (float) getHeight() * cornerPercent / 100.0f);
}

void QBArpPatternController::resized()
{
    // Each column is limited to the width still left, so none gets a negative size, and the name
    // takes the remainder. At a width of 400 the save button gets 53, the menu button 30 and the
    // right arrow 63, which leaves 254; the left arrow takes 44 of that and the name 210.
    const auto width = getWidth(), height = getHeight();

    const auto saveWidth = juce::jmin (width, percentOf (width, saveWidthPercent));
    saveButton->setBounds (width - saveWidth, 0, saveWidth, height);
    auto rest = width - saveWidth;

    const auto menuWidth = juce::jmin (rest, percentOf (width, menuWidthPercent));
    rest -= menuWidth;
    menuButton->setBounds (rest, 0, menuWidth, height);

    const auto rightWidth = juce::jmin (rest, percentOf (width, rightArrowWidthPercent));
    rest -= rightWidth;
    rightArrow->setBounds (rest, 0, rightWidth, height);

    const auto leftWidth = juce::jmin (rest, percentOf (width, leftArrowWidthPercent));
    leftArrow->setBounds (0, 0, leftWidth, height);
    nameButton->setBounds (leftWidth, 0, rest - leftWidth, height);
}
