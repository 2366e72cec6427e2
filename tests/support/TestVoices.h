#pragma once

#include "engine/sampler/QBSamplerVoiceMPE.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** What a spy voice saw, in order. */
struct VoiceEvent
{
    enum class Kind { started, released, stopped, quickFade };

    Kind kind;
    int key;
    const void* voice;
    const void* sound;

    bool operator== (const VoiceEvent&) const = default;
};

/**
    A voice that records its starts, releases, hard stops and quick fades into a shared log and
    plays a constant level through the engine's envelope, at full gain whatever the velocity.
    The log is reserved by the test, so a voice that logs during a block allocates nothing.
*/
class SpyVoice : public QBSamplerVoiceMPE
{
public:
    SpyVoice (std::vector<VoiceEvent>* eventLog, float outputLevel)
        : QBSamplerVoiceMPE (nullptr), log (eventLog), level (outputLevel) {}

    void noteStarted() override
    {
        record (VoiceEvent::Kind::started);
        QBSamplerVoiceMPE::noteStarted();
        velocityGain = 1.0f;   // the spy plays its level whatever the note's velocity
    }

    void noteStopped (bool allowTailOff) override
    {
        record (allowTailOff ? VoiceEvent::Kind::released : VoiceEvent::Kind::stopped);
        QBSamplerVoiceMPE::noteStopped (allowTailOff);
    }

    void quickFadeOut() override
    {
        if (isActive())
            record (VoiceEvent::Kind::quickFade);

        QBSamplerVoiceMPE::quickFadeOut();
    }

private:
    float nextSourceSample() override   { return level; }

    void record (VoiceEvent::Kind kind)
    {
        if (isActive() && log != nullptr && log->size() < log->capacity())
            log->push_back ({ kind, getCurrentlyPlayingNote().initialNote, this, getSound() });
    }

    std::vector<VoiceEvent>* log;
    float level;
};
