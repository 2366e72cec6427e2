#pragma once

#include "engine/effects/QBProcessorBase.h"

class QBManager;

/**
    The delay of an effect slot ("DELAY"). For now it passes the audio through unchanged
    and has no parameter of its own to apply. It keeps its chain's `QBManager`.

    Threads: those of every effect (`QBProcessorBase`).
*/
class QBDelay : public QBProcessorBase
{
public:
    explicit QBDelay (QBManager* manager);
    ~QBDelay() override;

private:
    QBManager* manager;   // the tempo it syncs to

    JUCE_DECLARE_NON_COPYABLE (QBDelay)
};
