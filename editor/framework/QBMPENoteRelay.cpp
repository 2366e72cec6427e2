/*
 * Routes note calls from an MPE instrument to a target listener according to the calling thread.
 * The six callbacks tag their note with a Kind and meet in relay(), which either delivers at once
 * or stores the call and triggers the asynchronous update. Both ways empty the queue through
 * deliverQueued() on the message thread, so the queue has a single reader.
 */
#include "editor/framework/QBMPENoteRelay.h"

QBMPENoteRelay::QBMPENoteRelay (juce::MPEInstrument& source, juce::MPEInstrument::Listener& listener)
    : instrument (source), target (listener)
{
    instrument.addListener (this);
}

QBMPENoteRelay::~QBMPENoteRelay()
{
    // Stops new calls first, so that none triggers another update after the cancel. Calls still
    // queued are discarded.
    instrument.removeListener (this);
    cancelPendingUpdate();
}

void QBMPENoteRelay::noteAdded (juce::MPENote note)               { relay (Kind::added, note); }
void QBMPENoteRelay::notePressureChanged (juce::MPENote note)     { relay (Kind::pressure, note); }
void QBMPENoteRelay::notePitchbendChanged (juce::MPENote note)    { relay (Kind::pitchbend, note); }
void QBMPENoteRelay::noteTimbreChanged (juce::MPENote note)       { relay (Kind::timbre, note); }
void QBMPENoteRelay::noteKeyStateChanged (juce::MPENote note)     { relay (Kind::keyState, note); }
void QBMPENoteRelay::noteReleased (juce::MPENote note)            { relay (Kind::released, note); }

void QBMPENoteRelay::relay (Kind kind, const juce::MPENote& note)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // What the audio thread queued before happened before this.
        deliverQueued();
        deliver ({ kind, note });
        return;
    }

    {
        // The inner block matters: its end publishes the entry and frees the lock before the
        // update is triggered.
        const juce::SpinLock::ScopedLockType sl (writeLock);
        auto scope = fifo.write (1);

        // AbstractFifo keeps one slot free, so 1023 calls can wait; the next one is dropped and
        // the older ones stay.
        if (scope.blockSize1 + scope.blockSize2 == 0)
        {
            dropped.fetch_add (1);
            return;
        }

        scope.forEach ([&] (int index) { queue[(size_t) index] = { kind, note }; });
    }

    triggerAsyncUpdate();
}

void QBMPENoteRelay::deliverQueued()
{
    // The count is taken once, so calls that arrive meanwhile cannot prolong the loop; they
    // trigger their own update.
    for (auto ready = fifo.getNumReady(); ready > 0; --ready)
    {
        Call call;
        // The read scope ends with this statement, so the slot is free again before the target
        // runs.
        fifo.read (1).forEach ([&] (int index) { call = queue[(size_t) index]; });
        deliver (call);
    }
}

void QBMPENoteRelay::handleAsyncUpdate()
{
    deliverQueued();
}

void QBMPENoteRelay::deliver (const Call& call)
{
    switch (call.kind)
    {
        case Kind::added:       target.noteAdded (call.note); break;
        case Kind::pressure:    target.notePressureChanged (call.note); break;
        case Kind::pitchbend:   target.notePitchbendChanged (call.note); break;
        case Kind::timbre:      target.noteTimbreChanged (call.note); break;
        case Kind::keyState:    target.noteKeyStateChanged (call.note); break;
        case Kind::released:    target.noteReleased (call.note); break;
    }
}
