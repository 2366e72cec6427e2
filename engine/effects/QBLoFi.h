#pragma once

#include "engine/effects/QBProcessorBase.h"

/**
    The lo-fi effect of an effect slot ("LOFI"). For now it passes the audio through unchanged
    and has no parameter of its own to apply.

    Threads: those of every effect (`QBProcessorBase`).
*/
class QBLoFi : public QBProcessorBase
{
public:
    QBLoFi();
    ~QBLoFi() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QBLoFi)
};
