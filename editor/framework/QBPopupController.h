#pragma once

#include "core/qbr/MessageThreadCaller.h"
#include "editor/framework/QBPopupContent.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/**
    The one channel through which every subsystem reports a failure, asks a question or shows
    the progress of a long operation. Owned by the instance's QBManager, so it outlives every
    editor and keeps its queue between them; the editor shows the newest open popup.

    This class is the queue and its answers; how a popup looks is the editor's business.

    Threads: `addPopupMessage` and `removePopupMessage` may be called on any thread; off the
    message thread each posts one call to the message thread, and posted calls run in posting
    order. A posted call that arrives after the controller has gone does nothing. Everything
    else, the queue and every callback, belongs to the message thread.
*/
class QBPopupController
{
public:
    static constexpr int resultOk = QBPopupContent::resultOk;
    static constexpr int resultYes = QBPopupContent::resultYes;
    static constexpr int resultNo = QBPopupContent::resultNo;
    static constexpr int resultCancel = QBPopupContent::resultCancel;

    using ResultCallback = std::function<void (int result)>;

    /** One open popup: its type, what it shows, the caller's callback and, for a progress
        popup, the value the caller's job moves from 0 to 1. */
    class Popup
    {
    public:
        Popup (QBPopupType type, const juce::String& text, ResultCallback callback, std::atomic<double>* progress);

        QBPopupType getType() const noexcept                { return type; }
        const QBPopupContent& getContent() const noexcept   { return content; }
        std::atomic<double>* getProgress() const noexcept   { return progress; }
        const ResultCallback& getResultCallback() const noexcept    { return resultCallback; }

    private:
        friend class QBPopupController;

        QBPopupType type;
        QBPopupContent content;
        ResultCallback resultCallback;
        std::atomic<double>* progress;
        bool answered = false;      // its callback has run; it is about to go

        JUCE_DECLARE_NON_COPYABLE (Popup)
    };

    QBPopupController();
    ~QBPopupController();

    /** Called when a button press closes the last open popup. */
    std::function<void()> onLastPopupClosed;

    /** Opens a popup of this type, newest on top. The text joins the type's fixed text or fills
        its list; the callback hears the pressed button's result. A missing-samples report while
        one is open adds its lines to that popup instead (its callback is dropped). For the
        progress types the progress value must live until the popup is removed. */
    void addPopupMessage (QBPopupType type, const juce::String& text = {},
                          ResultCallback callback = {}, std::atomic<double>* progress = nullptr);

    /** Answers the newest open popup of this type with `result` and closes it; nothing happens
        when none is open. The owner of a progress popup closes it this way. */
    void removePopupMessage (QBPopupType type, int result);

    /** Closes, without calling back, every open popup bound to this progress value: its owner
        is going and nobody else may close it. Message thread. */
    void removePopupsBoundTo (const std::atomic<double>* progress);

    /** A press of the popup's button that reports `result`: the callback hears it, then the
        popup closes. False when the popup is not open or has no such button. Message thread. */
    bool pressButton (const Popup& popup, int result);

    /** The open popups, oldest first; the newest is the one shown. Message thread. */
    const std::vector<std::unique_ptr<Popup>>& getPopupQueue() const noexcept   { return popupQueue; }
    Popup* getNewestPopup() const noexcept;

private:
    void showPopup (QBPopupType type, const juce::String& text, ResultCallback callback, std::atomic<double>* progress);
    bool addToOpenSampleList (const juce::String& text);
    void removeNewestOfType (QBPopupType type, int result);
    void closePopup (const Popup& popup);

    /** Runs the popup's callback once, then takes it out of the queue. */
    void answerAndErase (Popup& popup, int result);

    std::vector<std::unique_ptr<Popup>> popupQueue;

    // Posted calls do nothing once the controller has gone.
    qbr::MessageThreadCaller<QBPopupController> onMessageThread { *this };

    JUCE_DECLARE_NON_COPYABLE (QBPopupController)
};
