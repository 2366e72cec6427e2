#pragma once

#include "core/QBManager.h"
#include "editor/framework/QBComboBoxLAF.h"
#include "editor/framework/QBDrawableButton.h"
#include "editor/framework/QBStepperSliderLAF.h"
#include "editor/framework/QBTextButton.h"
#include "editor/performance/QBBoxSliderWithArrows.h"
#include "editor/performance/QBInfinityComponent.h"
#include "editor/performance/QBModulationList.h"
#include "editor/performance/QBModulationMotionSelector.h"
#include "editor/performance/QBModulationShapeSelector.h"
#include "editor/performance/QBModulationWaveformComponent.h"
#include "editor/performance/QBOutlineButton.h"
#include "engine/performance/QBModulationEngine.h"

#include <array>
#include <memory>

/**
    Page 3, the modulation engines. The left half edits the engine the manager calls current:
    its tab, shape, motion, waveform or step editor, rate or synced division, sync, retrigger,
    step count, dice, reset, infinity and bypass; the right half lists the parameters it moves
    under "MODULATION ASSIGNED PARAMETERS", with "RESET ALL" and "CLEAR ALL".

    The page listens to all four engines and to the manager, and ignores engines other than the
    current one. Engines notify inside the lock their blocks take, so the handlers only set
    values and repaint: the target list, which builds components, is rebuilt through an async
    update. Every control that edits an engine records one undo step per gesture; the engines
    report their host values themselves (plug-ins only). The standalone program has no tempo to
    follow: its SYNC button stays off and disabled and the division selector hidden. Message
    thread only.
*/
class QBModulationPanel : public juce::Component,
                          public QBModulationEngine::Listener,
                          public QBManager::Listener,
                          private juce::AsyncUpdater
{
public:
    /** An engine's tab: its number and a picture, light while shown. */
    class QBLFOEngineSelectorButton : public juce::Button
    {
    public:
        QBLFOEngineSelectorButton();
        ~QBLFOEngineSelectorButton() override;

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        static constexpr juce::uint32 onColour = 0xff25252f;
        static constexpr juce::uint32 offColour = 0xff434153;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBLFOEngineSelectorButton)
    };

    static constexpr int numEngines = QBManager::numModulationEngines;
    static constexpr int tabRadioGroup = 32;
    static constexpr juce::uint32 lineColour = 0xff1c1c23;
    static constexpr juce::uint32 leftColour = 0xff25252f;
    static constexpr juce::uint32 rightColour = 0xff373645;
    static constexpr juce::uint32 bypassOnColour = 0xff56333a;
    static const juce::String titleText;

    explicit QBModulationPanel (QBManager& manager);
    ~QBModulationPanel() override;

    /** Sets every control from the current engine. */
    void updateFromEngine();

    void paint (juce::Graphics& g) override;
    void resized() override;

    // QBModulationEngine::Listener (the current engine only)
    void shapeTypeChanged (QBModulationEngine*, QBModulationShapeTypes) override;
    void syncActiveChanged (QBModulationEngine*, bool) override;
    void loopLengthRateChanged (QBModulationEngine*, QBLoopLength) override;
    void frequencyChanged (QBModulationEngine*, float) override;
    void retriggerActiveChanged (QBModulationEngine*, bool) override;
    void motionChanged (QBModulationEngine*, QBModulationMotion) override;
    void sequenceChanged (QBModulationEngine*) override;
    void modulationParamsChanged (QBModulationEngine*) override;
    void bypassAllActiveChanged (QBModulationEngine*, bool) override;
    void infinityActiveChanged (QBModulationEngine*, bool) override;
    void infinityCounterChanged (QBModulationEngine*, juce::uint8) override;

    // QBManager::Listener
    void setCurrentModulationEnginePanel (QBModulationEnginesPanels) override;

    /** The title's box in a page of this size. */
    static juce::Rectangle<int> getTitleBounds (int width, int height);

    QBManager& manager;
    std::array<std::unique_ptr<QBLFOEngineSelectorButton>, numEngines> tabs;
    std::unique_ptr<QBModulationShapeSelector> shapeSelector;
    QBComboBoxLAF divisionLAF;
    QBStepperSliderLAF rateLAF;
    std::unique_ptr<QBOutlineButton> syncButton, retriggerButton, bypassButton;
    std::unique_ptr<juce::ComboBox> divisionSelector;
    std::unique_ptr<juce::Slider> rateBox;
    std::unique_ptr<QBBoxSliderWithArrows> stepsBox;
    std::unique_ptr<QBInfinityComponent> infinity;
    std::unique_ptr<QBDrawableButton> diceButton, resetButton;
    std::unique_ptr<QBModulationWaveformComponent> waveform;
    std::unique_ptr<QBModulationList> modulationList;
    std::unique_ptr<QBTextButton> resetAllButton, clearAllButton;
    std::unique_ptr<QBModulationMotionSelector> motionSelector;

private:
    QBModulationEngine& getEngine() const;
    bool isCurrent (const QBModulationEngine* engine) const;
    QBActionManager& history() const    { return manager.getActionManager(); }

    void buildTabs();
    void buildControls();
    void buildButtons();
    void userChanges();
    void installSettingHandlers();
    void installSequenceHandlers();
    void installListHandlers();

    void showSync (bool on);
    void showMotion (QBModulationMotion motion);
    void showSequencerControls (const QBModulationEngine& engine);
    void handleAsyncUpdate() override;
    void paintLines (juce::Graphics& g) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBModulationPanel)
};
