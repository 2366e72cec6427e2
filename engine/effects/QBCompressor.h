#pragma once

#include "engine/effects/QBProcessorBase.h"

/**
    The compressor of an effect slot ("COMPRESSOR"). For now it passes the audio through unchanged
    and has no parameter of its own to apply.

    Threads: those of every effect (`QBProcessorBase`).
*/
class QBCompressor : public QBProcessorBase
{
public:
    QBCompressor();
    ~QBCompressor() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QBCompressor)
};
