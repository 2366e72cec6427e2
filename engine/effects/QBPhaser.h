#pragma once

#include "engine/effects/QBProcessorBase.h"

/**
    The phaser of an effect slot ("PHASER"). For now it passes the audio through unchanged
    and has no parameter of its own to apply.

    Threads: those of every effect (`QBProcessorBase`).
*/
class QBPhaser : public QBProcessorBase
{
public:
    QBPhaser();
    ~QBPhaser() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QBPhaser)
};
