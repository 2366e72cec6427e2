#pragma once

#include "core/qbr/MessageThreadCaller.h"
#include "editor/framework/QBCachedDropShadow.h"
#include "editor/framework/QBPlainButtonLAF.h"
#include "editor/framework/QBPopupContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/**
    The one channel through which every subsystem reports a failure, asks a question or shows
    the progress of a long operation: a component laid over the whole editor that holds a queue
    of popups, the newest on top, all in one place in the middle, under one soft shadow.

    Owned by the instance's QBManager, so it outlives every editor and keeps its queue between
    them: an editor adds it as its top child, gives it its whole bounds and lays it out; it is
    visible while a layout has shown it and a popup is open. It lays itself out again whenever
    the editor it is in comes on screen (put into a window, or its window shown), so that popups
    raised while none showed appear then. A click beside the newest popup answers it as "Ok" or
    "No" where it has one of those; its keys answer it too.

    Threads: `addPopupMessage` and `removePopupMessage` may be called on any thread; off the
    message thread each posts one call to the message thread, and posted calls run in posting
    order. A posted call that arrives after the controller has gone does nothing. Everything
    else, the queue, the components and every callback, belongs to the message thread. A
    progress popup reads its job's value into a copy of its own on the message thread.
*/
class QBPopupController : public juce::Component
{
public:
    static constexpr int resultOk = QBPopupContent::resultOk;
    static constexpr int resultYes = QBPopupContent::resultYes;
    static constexpr int resultNo = QBPopupContent::resultNo;
    static constexpr int resultCancel = QBPopupContent::resultCancel;

    using ResultCallback = std::function<void (int result)>;

    /** One open popup: a title with the warning sign, the message, a read-only list for the
        types that carry one, a progress bar for the progress types and a row of buttons. */
    class Popup : public juce::Component,
                  private juce::Timer
    {
    public:
        Popup (QBPopupController& owner, QBPopupType type, const juce::String& text,
               ResultCallback callback, std::atomic<double>* progress);
        ~Popup() override;

        QBPopupType getType() const noexcept                { return type; }
        const QBPopupContent& getContent() const noexcept   { return content; }
        std::atomic<double>* getProgress() const noexcept   { return progress; }
        const ResultCallback& getResultCallback() const noexcept    { return resultCallback; }

        /** The button that reports `result`; null when the popup has none. */
        juce::TextButton* getButton (int result) const noexcept;

        juce::Label& getMessageLabel() noexcept                 { return messageLabel; }
        juce::TextEditor* getListEditor() const noexcept        { return listEditor.get(); }
        juce::ProgressBar* getProgressBar() const noexcept      { return progressBar.get(); }

        /** The progress value the bar shows: the job's value as last read on the message thread. */
        double getShownProgress() const noexcept                { return shownProgress; }

        /** The square the warning sign is drawn into. */
        juce::Rectangle<float> getWarningBounds() const;

        void resized() override;
        void paint (juce::Graphics& g) override;
        bool keyPressed (const juce::KeyPress& key) override;

    private:
        friend class QBPopupController;

        void createButtons();
        void createListEditor();
        void appendToList (const juce::String& text);
        void setListFont (const juce::Font& font);
        void layOutButtons (int y, int height);
        void timerCallback() override;

        QBPopupType type;
        QBPopupContent content;
        std::unique_ptr<juce::TextEditor> listEditor;
        ResultCallback resultCallback;
        juce::Label messageLabel;
        std::unique_ptr<juce::TextButton> okButton, yesButton, noButton, cancelButton;
        QBPopupController& controller;
        std::atomic<double>* progress;
        double shownProgress = 0.0;
        std::unique_ptr<juce::ProgressBar> progressBar;
        bool answered = false;      // its callback has run; it is about to go

        JUCE_DECLARE_NON_COPYABLE (Popup)
    };

    QBPopupController();
    ~QBPopupController() override;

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

    /** Places every popup in the middle of the controller and shows the controller with the
        newest popup focused, once the controller is in a showing editor and a popup is open. */
    void layoutPopups();

    /** Where the popups lie in a controller of this size. */
    static juce::Rectangle<int> getPopupBounds (int width, int height);

    /** The open popups, oldest first; the newest is the one shown. Message thread. */
    const std::vector<std::unique_ptr<Popup>>& getPopupQueue() const noexcept   { return popupQueue; }
    Popup* getNewestPopup() const noexcept;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void parentHierarchyChanged() override;

private:
    void showPopup (QBPopupType type, const juce::String& text, ResultCallback callback, std::atomic<double>* progress);
    bool addToOpenSampleList (const juce::String& text);
    void removeNewestOfType (QBPopupType type, int result);
    void closePopup (const Popup& popup);
    void hideWhenEmpty();
    void focusNewestPopup();

    /** Runs the popup's callback once, then takes it out of the queue. */
    void answerAndErase (Popup& popup, int result);

    QBPlainButtonLAF popupButtonLAF;
    std::vector<std::unique_ptr<Popup>> popupQueue;
    juce::Path shadowPath;
    QBCachedDropShadow popupShadow;

    // Posted calls do nothing once the controller has gone.
    qbr::MessageThreadCaller<QBPopupController> onMessageThread { *this };

    JUCE_DECLARE_NON_COPYABLE (QBPopupController)
};
