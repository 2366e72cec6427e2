#pragma once

#include "engine/performance/QBMidiManager.h"
#include "engine/sampler/QBSamplerEngineBase.h"

/**
    A layer's sampler engine. It follows the MIDI manager so that an all-notes-off for its layer
    ends its voices.
*/
class QBSamplerEngineMPE : public QBSamplerEngineBase,
                           private QBMidiManager::Listener
{
public:
    QBSamplerEngineMPE (juce::MPEInstrument& instrument, QBManager* manager, QBLayer* layer);
    ~QBSamplerEngineMPE() override;

private:
    void allNotesOffForLayer (juce::int8 layerIndex) override;

    JUCE_DECLARE_NON_COPYABLE (QBSamplerEngineMPE)
};
