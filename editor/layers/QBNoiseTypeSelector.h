#pragma once

#include "editor/framework/QBDrawableButton.h"

#include <functional>
#include <memory>

/**
    The noise generator's choice of recording: "NOISE n" between a left and a right arrow on a
    dark rounded box. An arrow hands the previous or next recording (wrapping round the fifteen)
    to `onNoiseTypeChosen`; the label changes only when the owner, after the chain's reload,
    calls `setNoiseType`. Message thread only.
*/
class QBNoiseTypeSelector : public juce::Component
{
public:
    static constexpr int numNoiseTypes = 15;

    QBNoiseTypeSelector();
    ~QBNoiseTypeSelector() override;

    /** Shows recording `type` (0-based) as "NOISE type + 1"; tells no one. */
    void setNoiseType (int type);

    int getNoiseType() const noexcept               { return noiseIndex; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Called with the recording an arrow chooses, 0 to 14; without it the arrows do nothing. */
    std::function<void (int)> onNoiseTypeChosen;

    std::unique_ptr<QBDrawableButton> leftArrow, rightArrow;
    juce::Label noiseLabel;

private:
    void step (int direction);

    int noiseIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBNoiseTypeSelector)
};
