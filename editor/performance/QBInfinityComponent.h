#pragma once

#include "editor/performance/QBBoxSliderWithArrows.h"

/**
    The infinity switch of a modulation engine beside its pass counter (0 to 64): the button at
    the left, the counter box with its arrows taking the rest. Both are public; the owner installs
    their callbacks and sets them from the engine. Paints nothing itself. Message thread only.
*/
class QBInfinityComponent : public juce::Component
{
public:
    static constexpr int counterMinimum = 0, counterMaximum = 64;

    QBInfinityComponent();
    ~QBInfinityComponent() override;

    void resized() override;

    QBDrawableButton button;
    QBBoxSliderWithArrows counter { false };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBInfinityComponent)
};
