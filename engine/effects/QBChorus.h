#pragma once

#include "engine/effects/QBProcessorBase.h"

/**
    The chorus of an effect slot ("CHORUS"). For now it passes the audio through unchanged
    and has no parameter of its own to apply.

    Threads: those of every effect (`QBProcessorBase`).
*/
class QBChorus : public QBProcessorBase
{
public:
    QBChorus();
    ~QBChorus() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QBChorus)
};
