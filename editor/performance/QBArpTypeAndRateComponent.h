#pragma once

#include "editor/framework/QBDrawableButton.h"
#include "editor/layers/QBHorizontalSliderLAF.h"
#include "editor/layers/QBSlider.h"

#include <array>
#include <memory>

class QBManager;

/**
    The left column of the arpeggiator page: six mode buttons (the order in which the held notes
    play, as three centred lines of two) above the RATE and SWING sliders. The page installs the
    handlers that change the engine and sets the values shown; this column records one undo step
    per slider drag and keeps the look. Message thread only.
*/
class QBArpTypeAndRateComponent : public juce::Component
{
public:
    static constexpr int numModes = 6;

    explicit QBArpTypeAndRateComponent (QBManager& manager);
    ~QBArpTypeAndRateComponent() override;

    /** Half opacity while the shown arpeggiator is off; the controls stay usable. */
    void setArpActive (bool on);

    /** RATE and SWING fill in the shown layer's pack colour. */
    void updatePackColours();

    void paint (juce::Graphics& g) override;
    void resized() override;

    QBManager& manager;
    std::array<std::unique_ptr<QBDrawableButton>, numModes> modeButtons;
    QBHorizontalSliderLAF sliderLAF;
    std::unique_ptr<QBSlider> swingSlider;
    std::unique_ptr<QBSlider> rateSlider;

private:
    std::unique_ptr<QBSlider> makeSlider (const juce::String& name, double maximum, double interval, int unitType);
    std::unique_ptr<QBDrawableButton> makeModeButton (int mode);
    void layOutModeButtons();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBArpTypeAndRateComponent)
};
