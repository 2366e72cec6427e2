#pragma once

#include "engine/performance/QBMidiDevices.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

/**
    MIDI devices for tests, where the machine has no MIDI sequencer: lists set by the test,
    outputs that record what they are sent (and when), opens that fail on request, and sends that
    wait at a gate, as a hanging device would. The test keeps the `FakeMidiSystem`; a manager
    gets devices made from it, which share its records.

    Threads: the test's thread and the sender threads; everything is guarded by one mutex, except
    the gate, which a sender waits at without it.
*/
class FakeMidiSystem
{
public:
    struct Sent
    {
        int output = 0;                 // the index of the opened output, in opening order
        juce::MidiMessage message;
        double time = 0.0;              // the high-resolution millisecond counter
    };

    struct Opened
    {
        juce::String identifier;
        bool closed = false;
    };

    static juce::MidiDeviceInfo device (const juce::String& name, const juce::String& identifier)   { return { name, identifier }; }

    void setInputs (juce::Array<juce::MidiDeviceInfo> devices)
    {
        const std::lock_guard<std::mutex> guard (shared->mutex);
        shared->inputs = std::move (devices);
    }

    void setOutputs (juce::Array<juce::MidiDeviceInfo> devices)
    {
        const std::lock_guard<std::mutex> guard (shared->mutex);
        shared->outputs = std::move (devices);
    }

    void setFailingIdentifier (const juce::String& identifier)
    {
        const std::lock_guard<std::mutex> guard (shared->mutex);
        shared->failing = identifier;
    }

    /** While closed, every send waits until the gate opens again. */
    void closeGate()    { shared->gate.reset(); }
    void openGate()     { shared->gate.signal(); }

    /** Sends waiting at the closed gate now. */
    int numWaitingAtGate() const    { return shared->waiting.load(); }

    std::vector<Opened> opened() const
    {
        const std::lock_guard<std::mutex> guard (shared->mutex);
        return shared->opened;
    }

    std::vector<Sent> sent() const
    {
        const std::lock_guard<std::mutex> guard (shared->mutex);
        return shared->sent;
    }

    /** The descriptions of the messages an opened output was sent, in order. */
    juce::StringArray sentTo (int output) const
    {
        juce::StringArray descriptions;

        for (const auto& s : sent())
            if (s.output == output)
                descriptions.add (s.message.getDescription());

        return descriptions;
    }

    std::unique_ptr<QBMidiDevices> makeDevices()    { return std::make_unique<Devices> (shared); }

private:
    struct Shared
    {
        std::mutex mutex;
        juce::Array<juce::MidiDeviceInfo> inputs, outputs;
        juce::String failing;
        std::vector<Opened> opened;
        std::vector<Sent> sent;
        juce::WaitableEvent gate { true };
        std::atomic<int> waiting { 0 };

        Shared()    { gate.signal(); }
    };

    class FakeOutput : public QBMidiDevices::Output
    {
    public:
        FakeOutput (std::shared_ptr<Shared> s, int i) : shared (std::move (s)), index (i) {}

        ~FakeOutput() override
        {
            const std::lock_guard<std::mutex> guard (shared->mutex);
            shared->opened[(size_t) index].closed = true;
        }

        void send (const juce::MidiMessage& message) override
        {
            ++shared->waiting;
            shared->gate.wait();
            --shared->waiting;
            const std::lock_guard<std::mutex> guard (shared->mutex);
            shared->sent.push_back ({ index, message, juce::Time::getMillisecondCounterHiRes() });
        }

    private:
        std::shared_ptr<Shared> shared;
        int index;
    };

    class Devices : public QBMidiDevices
    {
    public:
        explicit Devices (std::shared_ptr<Shared> s) : shared (std::move (s)) {}

        juce::Array<juce::MidiDeviceInfo> getInputDevices() override
        {
            const std::lock_guard<std::mutex> guard (shared->mutex);
            return shared->inputs;
        }

        juce::Array<juce::MidiDeviceInfo> getOutputDevices() override
        {
            const std::lock_guard<std::mutex> guard (shared->mutex);
            return shared->outputs;
        }

        std::unique_ptr<QBMidiDevices::Output> openOutput (const juce::String& identifier) override
        {
            const std::lock_guard<std::mutex> guard (shared->mutex);

            if (identifier == shared->failing)
                return {};

            shared->opened.push_back ({ identifier, false });
            return std::make_unique<FakeOutput> (shared, (int) shared->opened.size() - 1);
        }

    private:
        std::shared_ptr<Shared> shared;
    };

    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
};
