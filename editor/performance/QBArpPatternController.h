#pragma once

#include "editor/framework/QBTextButton.h"
#include "editor/performance/QBDrawableButtonWithAlpha.h"
#include "engine/performance/QBArpsManager.h"

#include <memory>

class QBManager;

/**
    The arpeggiator page's pattern bar: the name of the pattern loaded into the shown
    arpeggiator, arrows to the previous and next pattern of the list, the button of the pattern
    menu and the button of the save panel. It holds no pattern data: the three toggles and the
    name follow the pattern manager. Listens to the pattern manager from construction to
    destruction. Message thread only.
*/
class QBArpPatternController : public juce::Component,
                               public QBArpsManager::Listener
{
public:
    explicit QBArpPatternController (QBManager& manager);
    ~QBArpPatternController() override;

    /** What the name button shows for a loaded pattern name: "Pattern: Untitled" for none, and
        a name of 30 or more characters cut to its first 28 and "..". */
    static juce::String getDisplayName (const juce::String& patternName);

    void paint (juce::Graphics& g) override;
    void resized() override;

    void showSaveArpPanelChanged (bool show) override;
    void showPatternsPopupChanged (bool show, juce::Component* anchor) override;
    void loadedPatternChanged() override;

    QBManager& manager;
    QBArpsManager& arps;
    std::unique_ptr<QBDrawableButtonWithAlpha> leftArrow, rightArrow, menuButton, saveButton;
    std::unique_ptr<QBTextButton> nameButton;

private:
    std::unique_ptr<QBDrawableButtonWithAlpha> makeImageButton (const char* image, int insetPercent);
    void showPatternsPopup (bool show);
    void refreshName();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBArpPatternController)
};
