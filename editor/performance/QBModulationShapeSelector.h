#pragma once

#include "editor/framework/QBDrawableButton.h"

#include <array>
#include <memory>

class QBManager;

/**
    The six shape buttons of the modulation page, sine, triangle and square over saw, inverted
    saw and sequencer, as one radio group that triggers on the press. A press sets the current
    engine's shape as one undo step (an empty one when the shape is already set) and tells the
    host. The owner sets the toggles from the engine. Message thread only.
*/
class QBModulationShapeSelector : public juce::Component
{
public:
    static constexpr int numShapes = 6;
    static constexpr int radioGroup = 18;

    explicit QBModulationShapeSelector (QBManager& manager);
    ~QBModulationShapeSelector() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    std::array<std::unique_ptr<QBDrawableButton>, numShapes> buttons;

private:
    void shapeClicked (int shape);

    QBManager& manager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBModulationShapeSelector)
};
