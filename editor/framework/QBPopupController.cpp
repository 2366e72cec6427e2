#include "editor/framework/QBPopupController.h"

QBPopupController::QBPopupController() = default;

QBPopupController::~QBPopupController()
{
    *alive = false;
}

juce::String QBPopupController::headlineFor (QBPopupType type)
{
    switch (type)
    {
        case QBPopupType::newerVersion:     return "The preset or plugin state was saved with newer version of Brindlex";
        case QBPopupType::missingSamples:   return "The following audio samples are missing or invalid:";
        case QBPopupType::deleteSounds:     return "Are you sure you want to delete the following sounds?\r\n\r\n";
    }

    return {};
}

void QBPopupController::addPopupMessage (QBPopupType type, const juce::String& text,
                                         ResultCallback onResult, std::function<void()> onClose)
{
    Message message { type, text, std::move (onResult), std::move (onClose) };

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        addOnMessageThread (std::move (message));
        return;
    }

    juce::MessageManager::callAsync ([this, weakAlive = std::weak_ptr<bool> (alive), m = std::move (message)]() mutable
    {
        if (auto isAlive = weakAlive.lock(); isAlive != nullptr && *isAlive)
            addOnMessageThread (std::move (m));
    });
}

void QBPopupController::addOnMessageThread (Message message)
{
    // A further list of missing samples joins the list already shown instead of opening another.
    if (message.type == QBPopupType::missingSamples)
    {
        for (auto& existing : messages)
        {
            if (existing.type != QBPopupType::missingSamples)
                continue;

            juce::StringArray lines;
            lines.addLines (existing.text);

            if (! lines.contains (message.text))
                existing.text = existing.text.isEmpty() ? message.text : existing.text + "\n" + message.text;

            return;
        }
    }

    messages.push_back (std::move (message));
}

void QBPopupController::dismissCurrent (int result)
{
    if (messages.empty())
        return;

    auto message = std::move (messages.front());
    messages.erase (messages.begin());

    if (message.onResult)
        message.onResult (result);

    if (message.onClose)
        message.onClose();
}
