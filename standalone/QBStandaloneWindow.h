#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QBStandaloneHolder;

/**
    The program's one main window: the framework's own title bar with minimise and close
    buttons, the editor as its content at the editor's size. Owns the holder, and deletes it
    (and with it the editor) before the window itself goes. Message thread only.
*/
class QBStandaloneWindow : public juce::DocumentWindow
{
public:
    static constexpr juce::uint32 backgroundColour = 0xff1c1c23;

    explicit QBStandaloneWindow (const juce::String& title);
    ~QBStandaloneWindow() override;

    /** Takes the holder and shows its editor, following every later size change of it. */
    void setHolder (std::unique_ptr<QBStandaloneHolder> newHolder);
    QBStandaloneHolder* getHolder() noexcept       { return holder.get(); }

    /** Ends the program at once: nothing is asked and no open dialog is dismissed first. */
    void closeButtonPressed() override;

private:
    std::unique_ptr<QBStandaloneHolder> holder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBStandaloneWindow)
};
