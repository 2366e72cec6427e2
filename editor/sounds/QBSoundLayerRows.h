#pragma once

#include "core/qbr/Animator.h"
#include "editor/framework/QBComboBoxLAF.h"
#include "editor/framework/QBFileChooser.h"
#include "editor/framework/QBTextButton.h"

#include <functional>
#include <memory>
#include <vector>

class QBBoxSliderWithTitle;
class QBManager;
class QBSoundsManager;

/**
    The two rows at the bottom of the sound editor. The round-robin row holds one button per
    round-robin layer of the shown sound list, a "+" that adds a layer (up to eight) and the
    list of round-robin orders; the sample-layer row holds one button per sample layer of the
    one selected sound, a "+" that adds a sample file as a further layer and the list of
    sample-layer orders. A click chooses a layer; a press of 1.5 s or more removes it. Neither
    records an undo step (the round-robin order does).

    The rows belong to the sound editor: their buttons and lists are its children, it lays them
    out and paints the panels behind them here, and every refresh of it rebuilds them. A
    rebuild can run inside a button's own mouse-up (the click's notification refreshes the
    editor), so the old buttons leave the editor at once and are deleted later, on the message
    loop.

    The blinks answer the sound list when a note plays a round-robin or sample layer (or a
    sample with a tempo arrived): the button grows pale and small, then eases back to its own
    look over 20 ticks of the shared animator. Message thread only.
*/
class QBSoundLayerRows : private juce::AsyncUpdater
{
public:
    /** `editor` hosts the rows; `currentList` gives the sound list the editor shows now. */
    QBSoundLayerRows (juce::Component& editor, QBManager& manager, std::function<QBSoundsManager&()> currentList);
    ~QBSoundLayerRows() override;

    static constexpr int maxButtons = 8;
    static constexpr int longPressMs = 1500;
    static constexpr int blinkTicks = 20;
    static constexpr float disabledAlpha = 0.33f;
    static const juce::Colour layerOnColour, layerOffColour;
    static const juce::String chooserTitle;

    /** Adds the two order lists to the editor; the buttons come with every rebuild. */
    void addModeLists();

    /** Attaches the order lists' change handlers. */
    void attachModeLists();

    /** Makes new buttons for both rows from the current list and its selected sound and brings
        the order lists up to date, without notification. */
    void rebuild();

    /** Places both rows in one rectangle: round-robin buttons from the left, sample-layer
        buttons from the right, each followed by a gap and its order list. */
    void layOut (juce::Rectangle<int> row);

    /** The dark panels behind both rows and their titles, sized by the reset button's bounds. */
    void paintPanels (juce::Graphics& g, juce::Rectangle<int> resetButtonBounds, int editorWidth) const;

    void blinkRoundRobinLayer (int index);
    void blinkSampleLayer (int index);
    void blinkTempoBox (QBBoxSliderWithTitle& tempoBox);

    /** A row's button: square, dark, its state shown by a lighter body. */
    static std::unique_ptr<QBTextButton> makeLayerButton (const juce::String& text);

    /** A colour on its way back from white: `countdown` ticks before the end of a blink. */
    static juce::Colour blinkColour (juce::Colour target, int countdown);

    std::vector<std::unique_ptr<QBTextButton>> roundRobinButtons, sampleLayerButtons;
    juce::ComboBox roundRobinModeList, sampleLayerModeList;
    QBFileChooser fileChooser;

private:
    void rebuildRoundRobinRow (QBSoundsManager& list);
    void rebuildSampleLayerRow (QBSoundsManager& list);
    void retire (std::vector<std::unique_ptr<QBTextButton>>& buttons);
    QBTextButton& addButton (std::vector<std::unique_ptr<QBTextButton>>& row, const juce::String& text, bool numbered);

    void roundRobinReleased (QBSoundsManager& list, int index, const juce::MouseEvent& e);
    void sampleLayerReleased (QBTextButton& button, int index, bool isAddButton, const juce::MouseEvent& e);
    void chooseSampleLayerFile();

    void blink (juce::Component& component, std::function<void (int countdown)> look);
    static void applyBlink (QBTextButton& button, int countdown);

    void handleAsyncUpdate() override;

    juce::Component& editor;
    QBManager& manager;
    std::function<QBSoundsManager&()> currentList;
    std::shared_ptr<qbr::Animator> animator;
    QBComboBoxLAF modeListLook;
    std::vector<std::unique_ptr<QBTextButton>> retiredButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBSoundLayerRows)
};
