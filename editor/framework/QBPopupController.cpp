#include "editor/framework/QBPopupController.h"

QBPopupController::Popup::Popup (QBPopupType popupType, const juce::String& text, ResultCallback callback, std::atomic<double>* progressValue)
    : type (popupType),
      content (QBPopupContent::forType (popupType, text)),
      resultCallback (std::move (callback)),
      progress (QBPopupContent::hasProgressBar (popupType) ? progressValue : nullptr)
{
}

//==============================================================================
QBPopupController::QBPopupController() = default;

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

//==============================================================================
void QBPopupController::showPopup (QBPopupType type, const juce::String& text, ResultCallback callback, std::atomic<double>* progress)
{
    if (type == QBPopupType::samplesMissing && addToOpenSampleList (text))
        return;

    popupQueue.push_back (std::make_unique<Popup> (type, text, std::move (callback), progress));
}

bool QBPopupController::addToOpenSampleList (const juce::String& text)
{
    for (auto& popup : popupQueue)
    {
        if (popup->type != QBPopupType::samplesMissing)
            continue;

        auto& list = popup->content.listText;

        if (text.isNotEmpty() && ! list.contains (text))
            list << "\r\n" << text;

        return true;
    }

    return false;
}

void QBPopupController::removeNewestOfType (QBPopupType type, int result)
{
    for (auto it = popupQueue.rbegin(); it != popupQueue.rend(); ++it)
    {
        if ((*it)->type == type && ! (*it)->answered)
        {
            answerAndErase (**it, result);
            return;
        }
    }
}

void QBPopupController::removePopupsBoundTo (const std::atomic<double>* progress)
{
    if (progress == nullptr)
        return;

    popupQueue.erase (std::remove_if (popupQueue.begin(), popupQueue.end(),
                                      [progress] (const auto& popup) { return popup->progress == progress && ! popup->answered; }),
                      popupQueue.end());
}

bool QBPopupController::pressButton (const Popup& popup, int result)
{
    const auto open = std::find_if (popupQueue.begin(), popupQueue.end(), [&] (const auto& p) { return p.get() == &popup; });

    if (open == popupQueue.end() || (*open)->answered || popup.content.findButton (result) == nullptr)
        return false;

    answerAndErase (**open, result);

    if (popupQueue.empty() && onLastPopupClosed)
        onLastPopupClosed();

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
    for (auto it = popupQueue.rbegin(); it != popupQueue.rend(); ++it)
    {
        if (it->get() == &popup)
        {
            popupQueue.erase (std::next (it).base());
            return;
        }
    }
}
