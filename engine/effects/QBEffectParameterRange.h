#pragma once

#include <juce_core/juce_core.h>

/**
    The value range of an effect parameter, by its composite id ("DELAY TIME_LEFT"): what its host
    parameter maps 0..1 onto and what host reads are held within. Ids without a range of their
    own (every "DRY_WET", the depths, the feedbacks, the switches) and unknown ids run 0 to 1.
    Skewed ranges put their centre value at 0.5.

    The table is built on first use and read-only afterwards: any thread may call this; after the
    first call it neither locks nor allocates.
*/
juce::NormalisableRange<float> getEffectParameterRange (const juce::String& compositeId);
