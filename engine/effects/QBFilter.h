#pragma once

#include "engine/effects/QBProcessorBase.h"

/**
    The filter of an effect slot ("FILTER"). For now it passes the audio through unchanged
    and has no parameter of its own to apply.

    Threads: those of every effect (`QBProcessorBase`).
*/
class QBFilter : public QBProcessorBase
{
public:
    QBFilter();
    ~QBFilter() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QBFilter)
};
