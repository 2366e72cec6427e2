/*
 * Checks a queued MIDI output against a fake system that records each message with the time it was
 * sent. The tests queue blocks stamped with a start in milliseconds, and the device's start()
 * begins the draining that sends them. Since sending follows the real clock, a test waits for a
 * number of messages before it reads the record. Queue order, overflow and the flush on stopping
 * are covered.
 */
#include "engine/performance/QBMidiOutputDevice.h"

#include "support/FakeMidiDevices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{

constexpr double sampleRate = 48000.0;

class MidiOutputDeviceTest : public ::testing::Test
{
protected:
    MidiOutputDeviceTest()
    {
        system.setOutputs ({ FakeMidiSystem::device ("Synth", "synth") });
    }

    std::unique_ptr<QBMidiOutputDevice> open()
    {
        return std::make_unique<QBMidiOutputDevice> (devices->openOutput ("synth"));
    }

    // Polls up to 5000 times with a 1 ms sleep, so a missing message fails the test after about
    // five seconds instead of hanging it.
    bool waitForSent (size_t count) const
    {
        for (int i = 0; i < 5000 && system.sent().size() < count; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        return system.sent().size() >= count;
    }

    // Declared before the devices because they are made from it, and so also destroyed after them.
    FakeMidiSystem system;
    std::unique_ptr<QBMidiDevices> devices = system.makeDevices();
};

TEST_F (MidiOutputDeviceTest, SendsEveryEventInTimeOrderAcrossBlocks)
{
    auto device = open();
    device->start();

    // The first block's note-off lies 100 ms past its start, beyond the next block's note-on.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    juce::MidiBuffer first, second;
    first.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // Sample 4800 at 48 kHz is 4800 / 48000 = 0.1 s.
    first.addEvent (juce::MidiMessage::noteOff (1, 60, (juce::uint8) 0), 4800);
    second.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 0);

    device->sendBlockOfMessages (first, start, sampleRate);
    device->sendBlockOfMessages (second, start + 10.0, sampleRate);

    ASSERT_TRUE (waitForSent (3));
    const auto sent = system.sent();

    EXPECT_EQ (sent[0].message.getNoteNumber(), 60);
    EXPECT_TRUE (sent[0].message.isNoteOn());
    EXPECT_EQ (sent[1].message.getNoteNumber(), 62);
    EXPECT_TRUE (sent[2].message.isNoteOff());
    // Half a millisecond of earliness is allowed; lateness is not limited, as a busy machine may
    // delay the sender.
    EXPECT_GE (sent[1].time, start + 10.0 - 0.5);
    EXPECT_GE (sent[2].time, start + 100.0 - 0.5);
    EXPECT_EQ (device->getNumDropped(), 0);
}

TEST_F (MidiOutputDeviceTest, AFullQueueDropsAndCountsWithoutWaiting)
{
    auto device = open();   // not started yet: nothing drains the queue

    juce::MidiBuffer block;

    for (int i = 0; i < 5000; ++i)
        block.addEvent (juce::MidiMessage::controllerEvent (1, 7, i % 128), i);

    // The last event lies about 104 ms into the block, so a start 1000 ms in the past makes all of
    // them due at once.
    device->sendBlockOfMessages (block, juce::Time::getMillisecondCounterHiRes() - 1000.0, sampleRate);
    EXPECT_EQ (device->getNumDropped(), 5000 - QBMidiOutputDevice::fifoCapacity);

    // A message longer than a channel message has no place in the queue either.
    const juce::uint8 sysEx[] { 0x7d, 1, 2, 3 };
    device->sendMessageNow (juce::MidiMessage::createSysExMessage (sysEx, (int) sizeof (sysEx)));
    EXPECT_EQ (device->getNumDropped(), 5000 - QBMidiOutputDevice::fifoCapacity + 1);

    device->start();
    ASSERT_TRUE (waitForSent ((size_t) QBMidiOutputDevice::fifoCapacity));
    // The oldest events are kept: the last one sent has index fifoCapacity - 1, so overflow drops
    // the newcomers.
    EXPECT_EQ (system.sent().back().message.getControllerValue(), (QBMidiOutputDevice::fifoCapacity - 1) % 128);
}

TEST_F (MidiOutputDeviceTest, StoppingSendsWhatIsStillQueuedAtOnceAndClosesWithTheDevice)
{
    auto device = open();
    device->start();

    juce::MidiBuffer later;
    later.addEvent (juce::MidiMessage::noteOff (3, 64, (juce::uint8) 0), 0);
    // Due in a minute, far longer than the test runs, so only the flush in stop() can deliver it.
    device->sendBlockOfMessages (later, juce::Time::getMillisecondCounterHiRes() + 60000.0, sampleRate);
    device->sendMessageNow (juce::MidiMessage::noteOff (3, 65, (juce::uint8) 0));

    device->stop();

    juce::StringArray expected;
    // Note 65 was queued second but is due now, so it precedes note 64.
    expected.add (juce::MidiMessage::noteOff (3, 65, (juce::uint8) 0).getDescription());
    expected.add (juce::MidiMessage::noteOff (3, 64, (juce::uint8) 0).getDescription());
    EXPECT_EQ (system.sentTo (0), expected);
    EXPECT_FALSE (device->isRunning());
    EXPECT_FALSE (system.opened().front().closed);

    device.reset();
    EXPECT_TRUE (system.opened().front().closed);
}

} // namespace
