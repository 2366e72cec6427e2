#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

/** The kinds of popup message the program shows; the number is the type stored with a message. */
enum class QBPopupType : int
{
    newerVersion = 10,      // "The preset or plugin state was saved with newer version of Brindlex"
    missingSamples = 19,    // an error listing samples that are missing or invalid
    deleteSounds = 26       // asks before the chosen sounds are deleted
};

/**
    The modal message overlay through which every subsystem reports errors, asks questions and
    shows progress. Callable from any thread: off the message thread a message is posted to the
    message thread first. Messages queue behind the one shown.
*/
class QBPopupController
{
public:
    using ResultCallback = std::function<void (int result)>;

    struct Message
    {
        QBPopupType type;
        juce::String text;
        ResultCallback onResult;
        std::function<void()> onClose;
    };

    QBPopupController();
    ~QBPopupController();

    void addPopupMessage (QBPopupType type, const juce::String& text,
                          ResultCallback onResult = {}, std::function<void()> onClose = {});

    /** The text a message of this type shows above its own text. */
    static juce::String headlineFor (QBPopupType type);

    /** The messages waiting or shown, oldest first. Message thread. */
    const std::vector<Message>& getMessages() const noexcept    { return messages; }

    /** Closes the message shown, answering it with `result`. Message thread. */
    void dismissCurrent (int result);

private:
    void addOnMessageThread (Message message);

    std::vector<Message> messages;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (QBPopupController)
};
