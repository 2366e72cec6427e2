#include "editor/framework/QBPopupController.h"

#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"

namespace
{
// A percentage of a side, truncated: how the popups are laid out.
int percentOf (int side, float percentage) noexcept
{
    return (int) ((float) side * percentage / 100.0f);
}

float percent (float value, float percentage) noexcept    { return value * percentage / 100.0f; }

// Where the popups lie in the controller: % of its width and height.
constexpr float popupWidthPercent = 52.0f, popupHeightPercent = 25.0f, popupTopPercent = 35.0f;

// The controller's shadow: black at a quarter strength, blurred by 15 pixels, not offset. It is
// drawn only outside the middle 90 % of the popup, which the popup covers anyway.
constexpr juce::uint8 shadowAlpha = 0x40;
constexpr int shadowRadius = 15;
constexpr float shadowCorner = 2.0f;
constexpr double shadowHiddenShare = 0.9;

// A popup's bands, % of its height: the title, a smaller one above a list, and the button row.
constexpr float titleBandPercent = 15.0f, listTitleBandPercent = 12.0f, buttonRowPercent = 16.0f;
// Two buttons share the row, or three take a third each (the middle one gets the rest).
constexpr float halfRowPercent = 50.0f, thirdRowPercent = 33.3f;
// The progress bar's band, its side margins (% of the width) and its distance below the label.
constexpr float progressBandPercent = 43.0f, progressMarginPercent = 12.0f, progressGapPercent = 16.0f;
// The list's band.
constexpr float listBandPercent = 40.0f;

// Texts: the label and the list in the regular face, % of the popup's height.
constexpr float labelFontPercent = 7.0f, listFontPercent = 6.0f, messageKerning = 0.05f;

// The title: its box (% of the width and height) and its font (% of the box's height).
constexpr float titleXPercent = 6.834f, titleYPercent = 2.12f, titleWidthPercent = 15.0f, titleHeightPercent = 15.95f;
constexpr float titleFontPercent = 35.11f, titleKerning = 0.1f;

// The warning sign left of the title: its box starts this far left of the popup and is shrunk
// on every side by 17.54 % of the popup's height.
constexpr float warningXPercent = -3.85f, warningShrinkPercent = 17.54f;

// The body: corner in % of the height; lines half a pixel thick.
constexpr float bodyCornerPercent = 3.0f, lineThickness = 0.5f;

// How often a progress popup reads its job's value.
constexpr int progressRefreshMilliseconds = 30;

juce::Font messageFont (float popupHeight, float percentage)
{
    return QBFonts::getRegularFont (percent (popupHeight, percentage), messageKerning);
}
} // namespace

//==============================================================================
QBPopupController::Popup::Popup (QBPopupController& owner, QBPopupType popupType, const juce::String& text,
                                 ResultCallback callback, std::atomic<double>* progressValue)
    : type (popupType),
      content (QBPopupContent::forType (popupType, text)),
      resultCallback (std::move (callback)),
      controller (owner),
      progress (content.showsProgressBar ? progressValue : nullptr)
{
    setWantsKeyboardFocus (true);

    messageLabel.setText (content.labelText, juce::dontSendNotification);
    messageLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (messageLabel);

    if (content.showsProgressBar)
    {
        // The bar reads a copy on the message thread; the job writes the original on its own.
        if (progress != nullptr)
        {
            shownProgress = progress->load (std::memory_order_relaxed);
            startTimer (progressRefreshMilliseconds);
        }

        progressBar = std::make_unique<juce::ProgressBar> (shownProgress);
        progressBar->setPercentageDisplay (false);
        addAndMakeVisible (*progressBar);
    }

    // The list lies above the buttons of a sounds deletion and below those of the others.
    if (type == QBPopupType::confirmDeleteSounds)
        createListEditor();

    createButtons();

    if (content.showsList && listEditor == nullptr)
        createListEditor();
}

QBPopupController::Popup::~Popup() = default;

void QBPopupController::Popup::createButtons()
{
    for (const auto& description : content.buttons)
    {
        auto button = std::make_unique<juce::TextButton> (description.text);
        button->setLookAndFeel (&controller.popupButtonLAF);
        button->setMouseClickGrabsKeyboardFocus (false);    // the popup keeps the keys
        button->onClick = [this, result = description.result] { controller.pressButton (*this, result); };
        addAndMakeVisible (*button);

        switch (description.result)
        {
            case resultOk:      okButton = std::move (button); break;
            case resultYes:     yesButton = std::move (button); break;
            case resultNo:      noButton = std::move (button); break;
            case resultCancel:  cancelButton = std::move (button); break;
            default:            jassertfalse; break;
        }
    }
}

void QBPopupController::Popup::createListEditor()
{
    listEditor = std::make_unique<juce::TextEditor>();
    listEditor->setMultiLine (true, true);
    listEditor->setReadOnly (true);
    listEditor->setMouseClickGrabsKeyboardFocus (false);    // the popup keeps the keys
    listEditor->setColour (juce::TextEditor::backgroundColourId, QBUI::themeDarkColour);
    listEditor->setColour (juce::TextEditor::textColourId, juce::Colours::white);
    // No outline: the look's square outline would leave notches at the list's rounded corners.
    listEditor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    listEditor->setJustification (juce::Justification::centred);
    listEditor->setText (content.listText, false);
    addAndMakeVisible (*listEditor);
}

void QBPopupController::Popup::appendToList (const juce::String& text)
{
    content.listText << "\r\n" << text;

    if (listEditor != nullptr)
        listEditor->setText (content.listText, false);
}

void QBPopupController::Popup::setListFont (const juce::Font& font)
{
    // The text is set again in the new font rather than re-fonted: re-fonting text in place
    // gives its line breaks a width, which pushes every centred line after the first off centre.
    if (listEditor->getFont() == font)
        return;

    listEditor->setFont (font);
    listEditor->clear();
    listEditor->setText (content.listText, false);
}

juce::TextButton* QBPopupController::Popup::getButton (int result) const noexcept
{
    switch (result)
    {
        case resultOk:      return okButton.get();
        case resultYes:     return yesButton.get();
        case resultNo:      return noButton.get();
        case resultCancel:  return cancelButton.get();
        default:            return nullptr;
    }
}

void QBPopupController::Popup::timerCallback()
{
    shownProgress = progress->load (std::memory_order_relaxed);
}

bool QBPopupController::Popup::keyPressed (const juce::KeyPress& key)
{
    for (const auto& button : content.buttons)
    {
        if (button.shortcutKey != 0 && key == juce::KeyPress (button.shortcutKey))
        {
            controller.pressButton (*this, button.result);   // this popup goes
            return true;
        }
    }

    return false;
}

//==============================================================================
void QBPopupController::Popup::resized()
{
    const auto width = getWidth(), height = getHeight();

    const auto top = percentOf (height, type == QBPopupType::samplesMissing ? listTitleBandPercent : titleBandPercent);
    const auto rest = juce::jmax (height - top, 0);
    const auto buttonHeight = juce::jmin (rest, percentOf (height, buttonRowPercent));
    auto middle = rest - buttonHeight;

    layOutButtons (top + rest - buttonHeight, buttonHeight);

    if (progressBar != nullptr)
    {
        middle -= juce::jmin (middle, percentOf (height, progressBandPercent));
        const auto margin = percentOf (width, progressMarginPercent);
        progressBar->setBounds (margin, top + middle + percentOf (height, progressGapPercent),
                                juce::jmax (width - 2 * margin, 0), juce::jmax (height / 100, 0));
    }

    if (listEditor != nullptr)
    {
        const auto listHeight = juce::jmin (middle, percentOf (height, listBandPercent));
        listEditor->setBounds (0, top + middle - listHeight, width, listHeight);
        setListFont (messageFont ((float) height, listFontPercent));
        middle -= listHeight;
    }

    const auto margin = width / 100;
    messageLabel.setBounds (margin, top, juce::jmax (width - 2 * margin, 0), juce::jmax (middle, 0));
    messageLabel.setFont (messageFont ((float) height, labelFontPercent));
}

void QBPopupController::Popup::layOutButtons (int y, int height)
{
    const auto width = getWidth();

    if (okButton != nullptr)
        okButton->setBounds (0, y, width, height);

    if (yesButton == nullptr || noButton == nullptr)
        return;

    if (cancelButton != nullptr)
    {
        const auto yesWidth = juce::jmin (width, percentOf (width, thirdRowPercent));
        const auto cancelWidth = juce::jmin (width - yesWidth, percentOf (width, thirdRowPercent));
        yesButton->setBounds (0, y, yesWidth, height);
        noButton->setBounds (yesWidth, y, width - yesWidth - cancelWidth, height);
        cancelButton->setBounds (width - cancelWidth, y, cancelWidth, height);
        return;
    }

    const auto yesWidth = juce::jmin (width, percentOf (width, halfRowPercent));
    yesButton->setBounds (0, y, yesWidth, height);
    noButton->setBounds (yesWidth, y, width - yesWidth, height);
}

juce::Rectangle<float> QBPopupController::Popup::getWarningBounds() const
{
    // Left of the title, as wide as its box is once shrunk; the box's own height would shrink
    // to nothing, so the sign is a square centred on the title's line instead.
    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto shrink = percent (height, warningShrinkPercent);
    const auto side = juce::jmax (percent (width, titleWidthPercent) - 2.0f * shrink, 0.0f);
    const auto titleCentre = percent (height, titleYPercent) + percent (height, titleHeightPercent) / 2.0f;

    return { percent (width, warningXPercent) + shrink, titleCentre - side / 2.0f, side, side };
}

void QBPopupController::Popup::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto corner = juce::jmin (percent (height, bodyCornerPercent), width / 2.0f, height / 2.0f);
    const auto bounds = getLocalBounds().toFloat();

    juce::Path body;
    body.addRoundedRectangle (bounds, corner);
    g.reduceClipRegion (body);
    g.fillAll (QBUI::themeRaisedColour);

    const auto titleHeight = juce::jmax (percent (height, titleHeightPercent), 0.0f);
    g.setColour (QBUI::themeTextColour);
    g.setFont (QBFonts::getSemiBoldFont (titleHeight * titleFontPercent / 100.0f, titleKerning));
    g.drawText (content.title, juce::Rectangle<float> (percent (width, titleXPercent), percent (height, titleYPercent),
                                                       juce::jmax (percent (width, titleWidthPercent), 0.0f), titleHeight),
                juce::Justification::centredLeft, true);

    if (const auto* warning = QBImages::getDrawable ("warning"))
        warning->drawWithin (g, getWarningBounds(), juce::RectanglePlacement::fillDestination, 1.0f);

    if (content.buttons.empty())
        return;

    const juce::TextButton* held = nullptr;

    for (const auto* button : { yesButton.get(), noButton.get(), cancelButton.get(), okButton.get() })
        if (button != nullptr && button->isDown() && ! button->getBounds().isEmpty())
            held = button;

    if (held != nullptr)
    {
        g.setColour (QBUI::themeHighlightColour);
        g.fillRect (held->getBounds());
    }

    g.setColour (QBUI::themeLineColour);
    g.fillRect (0.0f, height - percent (height, buttonRowPercent), width, lineThickness);

    if (yesButton != nullptr)
        g.fillRect ((float) yesButton->getRight() - lineThickness / 2.0f, (float) yesButton->getY(), lineThickness,
                    (float) yesButton->getHeight());

    if (cancelButton != nullptr)
        g.fillRect ((float) cancelButton->getX() - lineThickness / 2.0f, (float) cancelButton->getY(), lineThickness,
                    (float) cancelButton->getHeight());

    g.drawRoundedRectangle (bounds, corner, lineThickness);
}

//==============================================================================
QBPopupController::QBPopupController()
    : popupShadow (juce::Colours::black.withAlpha (shadowAlpha), shadowRadius, {})
{
    // Button texts are white in every state, on no body of their own (the popup draws the
    // pressed one's).
    popupButtonLAF.backgroundOnColour = juce::Colours::transparentBlack;
    popupButtonLAF.backgroundOffColour = juce::Colours::transparentBlack;
    popupButtonLAF.textOffColour = juce::Colours::white;

    setAlwaysOnTop (true);
    setMouseClickGrabsKeyboardFocus (false);    // a click beside a popup leaves it the keys
}

// The remaining popups go without their callbacks being called.
QBPopupController::~QBPopupController() = default;

void QBPopupController::addPopupMessage (QBPopupType type, const juce::String& text,
                                         ResultCallback callback, std::atomic<double>* progress)
{
    onMessageThread.call ([type, text, callback = std::move (callback), progress] (QBPopupController& c)
    {
        c.showPopup (type, text, callback, progress);
    });
}

void QBPopupController::removePopupMessage (QBPopupType type, int result)
{
    onMessageThread.call ([type, result] (QBPopupController& c) { c.removeNewestOfType (type, result); });
}

QBPopupController::Popup* QBPopupController::getNewestPopup() const noexcept
{
    return popupQueue.empty() ? nullptr : popupQueue.back().get();
}

juce::Rectangle<int> QBPopupController::getPopupBounds (int width, int height)
{
    const auto popupWidth = percentOf (width, popupWidthPercent);
    const auto popupHeight = percentOf (height, popupHeightPercent);

    return { (width - popupWidth) / 2, percentOf (height, popupTopPercent), popupWidth, popupHeight };
}

//==============================================================================
void QBPopupController::showPopup (QBPopupType type, const juce::String& text, ResultCallback callback, std::atomic<double>* progress)
{
    if (type == QBPopupType::samplesMissing && addToOpenSampleList (text))
        return;

    popupQueue.push_back (std::make_unique<Popup> (*this, type, text, std::move (callback), progress));
    addAndMakeVisible (*popupQueue.back());
    layoutPopups();
}

bool QBPopupController::addToOpenSampleList (const juce::String& text)
{
    for (auto& popup : popupQueue)
    {
        if (popup->type != QBPopupType::samplesMissing)
            continue;

        if (text.isNotEmpty() && ! popup->content.listText.contains (text))
            popup->appendToList (text);

        return true;
    }

    return false;
}

void QBPopupController::layoutPopups()
{
    const auto* parent = getParentComponent();

    if (parent == nullptr || popupQueue.empty() || ! parent->isShowing())
        return;

    const auto bounds = getPopupBounds (getWidth(), getHeight());

    for (auto* child : getChildren())
        child->setBounds (bounds);

    setVisible (true);
    focusNewestPopup();
}

// Also when the editor is put into a window, or that window is shown (a window's peer tells
// every component in it): popups raised while no editor was on screen would otherwise wait
// for the next popup.
void QBPopupController::parentHierarchyChanged()
{
    layoutPopups();
}

void QBPopupController::resized()
{
    const auto bounds = getPopupBounds (getWidth(), getHeight());

    for (auto* child : getChildren())
        child->setBounds (bounds);
}

void QBPopupController::focusNewestPopup()
{
    if (auto* newest = getNewestPopup(); newest != nullptr && newest->isShowing())
        newest->grabKeyboardFocus();
}

void QBPopupController::paint (juce::Graphics& g)
{
    const auto popup = getPopupBounds (getWidth(), getHeight());

    shadowPath.clear();
    shadowPath.addRoundedRectangle (popup.toFloat(), shadowCorner);

    const auto coveredWidth = juce::roundToInt (shadowHiddenShare * popup.getWidth());
    const auto coveredHeight = juce::roundToInt (shadowHiddenShare * popup.getHeight());
    g.excludeClipRegion ({ popup.getX() + (popup.getWidth() - coveredWidth) / 2,
                           popup.getY() + (popup.getHeight() - coveredHeight) / 2,
                           coveredWidth, coveredHeight });

    popupShadow.drawForPath (g, shadowPath);
}

void QBPopupController::mouseDown (const juce::MouseEvent&)
{
    // Beside the popup: the same as pressing its Ok, else its No; the click arrives as a press.
    if (auto* newest = getNewestPopup())
    {
        if (auto* ok = newest->getButton (resultOk))
            ok->triggerClick();
        else if (auto* no = newest->getButton (resultNo))
            no->triggerClick();
    }
}

//==============================================================================
void QBPopupController::removeNewestOfType (QBPopupType type, int result)
{
    for (auto it = popupQueue.rbegin(); it != popupQueue.rend(); ++it)
    {
        if ((*it)->type == type && ! (*it)->answered)
        {
            answerAndErase (**it, result);
            break;
        }
    }

    hideWhenEmpty();
}

void QBPopupController::removePopupsBoundTo (const std::atomic<double>* progress)
{
    if (progress == nullptr)
        return;

    popupQueue.erase (std::remove_if (popupQueue.begin(), popupQueue.end(),
                                      [progress] (const auto& popup) { return popup->progress == progress && ! popup->answered; }),
                      popupQueue.end());
    hideWhenEmpty();
}

bool QBPopupController::pressButton (const Popup& popup, int result)
{
    const auto open = std::find_if (popupQueue.begin(), popupQueue.end(), [&] (const auto& p) { return p.get() == &popup; });

    if (open == popupQueue.end() || (*open)->answered || popup.content.findButton (result) == nullptr)
        return false;

    answerAndErase (**open, result);

    if (popupQueue.empty() && onLastPopupClosed)
        onLastPopupClosed();

    hideWhenEmpty();
    return true;
}

void QBPopupController::answerAndErase (Popup& popup, int result)
{
    // The callback may open or close other popups, so the queue is searched again afterwards.
    popup.answered = true;

    if (popup.resultCallback)
        popup.resultCallback (result);

    closePopup (popup);
}

void QBPopupController::closePopup (const Popup& popup)
{
    repaint();

    for (auto it = popupQueue.rbegin(); it != popupQueue.rend(); ++it)
    {
        if (it->get() == &popup)
        {
            popupQueue.erase (std::next (it).base());
            break;
        }
    }

    focusNewestPopup();
}

void QBPopupController::hideWhenEmpty()
{
    if (popupQueue.empty())
        setVisible (false);
}
