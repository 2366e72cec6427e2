#pragma once

#include "engine/effects/QBProcessorBase.h"

/**
    The distortion of an effect slot ("DISTORTION"). For now it passes the audio through unchanged
    and has no parameter of its own to apply.

    Threads: those of every effect (`QBProcessorBase`).
*/
class QBDistortion : public QBProcessorBase
{
public:
    QBDistortion();
    ~QBDistortion() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QBDistortion)
};
