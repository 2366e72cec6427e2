#pragma once

#include "editor/framework/QBTextButton.h"

#include <array>
#include <memory>

/**
    "LOOP", "PING-PONG" and "REVERSE" side by side: one radio group of flat buttons that trigger
    on the press, standing for the motions 0, 1 and 2. The owner installs the click handlers and
    sets the toggles from the engine. Message thread only.
*/
class QBModulationMotionSelector : public juce::Component
{
public:
    static constexpr int numMotions = 3;
    static constexpr int radioGroup = 23;

    QBModulationMotionSelector();
    ~QBModulationMotionSelector() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    std::array<std::unique_ptr<QBTextButton>, numMotions> buttons;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBModulationMotionSelector)
};
