/*
 * Stands in for a sound card: a device type hands out devices that run an audio callback on their
 * own thread and log each step. A device is opened, started with a callback, stopped and closed,
 * and its destructor closes it if that has not been done. Two locks are involved, one around the
 * callback pointer and one inside the log. The device thread takes them in that order, so code
 * holding the log's lock must not reach for the other.
 */
#include "standalone/support/FakeAudioDevice.h"

#include <algorithm>

void FakeAudioLog::add (std::string event)
{
    const std::scoped_lock lock (mutex);
    log.push_back (std::move (event));
}

std::vector<std::string> FakeAudioLog::events() const
{
    const std::scoped_lock lock (mutex);
    // Returns a copy made under the lock, so a test can walk through it while a device thread
    // keeps adding events.
    return log;
}

int FakeAudioLog::count (const std::string& event) const
{
    const std::scoped_lock lock (mutex);
    return (int) std::count (log.begin(), log.end(), event);
}

namespace
{
    class FakeAudioDevice : public juce::AudioIODevice,
                            private juce::Thread
    {
    public:
        FakeAudioDevice (const juce::String& deviceName, const juce::String& deviceTypeName, std::shared_ptr<FakeAudioLog> eventLog)
            : juce::AudioIODevice (deviceName, deviceTypeName),
              juce::Thread ("fake audio device"),
              log (std::move (eventLog)),
              buffer (2, FakeAudioDeviceType::blockSize)
        {
        }

        ~FakeAudioDevice() override
        {
            // The thread uses the members of this class, so it has to end before they are
            // destroyed. "destroy" therefore follows the "stop" and "close" of a device that was
            // still playing.
            close();
            log->add ("destroy");
        }

        juce::StringArray getOutputChannelNames() override         { return { "Left", "Right" }; }
        juce::StringArray getInputChannelNames() override          { return {}; }
        juce::Array<double> getAvailableSampleRates() override     { return { FakeAudioDeviceType::sampleRate }; }
        juce::Array<int> getAvailableBufferSizes() override        { return { FakeAudioDeviceType::blockSize }; }
        int getDefaultBufferSize() override                        { return FakeAudioDeviceType::blockSize; }

        juce::String open (const juce::BigInteger&, const juce::BigInteger& outputChannels, double, int) override
        {
            activeOutputs = outputChannels;
            // The buffer has two channels, so channels from 2 upwards are dropped. If 0 to 4 are
            // requested, the highest bit is 4 and bits 2 to 6 are cleared, leaving 0 and 1.
            activeOutputs.setRange (2, activeOutputs.getHighestBit() + 1, false);
            opened = true;
            log->add ("open " + getName().toStdString());
            return {};
        }

        void close() override
        {
            // Closing twice is harmless, and the log gets one "close" for each time the device was
            // open.
            if (! opened)
                return;

            stop();
            opened = false;
            log->add ("close");
        }

        bool isOpen() override                                     { return opened; }

        void start (juce::AudioIODeviceCallback* newCallback) override
        {
            if (newCallback == nullptr || isThreadRunning())
                return;

            // The callback learns the rate and block size here, on the caller's thread. The audio
            // thread starts later, so no audio callback can come before this.
            newCallback->audioDeviceAboutToStart (this);
            {
                const std::scoped_lock lock (callbackMutex);
                callback = newCallback;
            }
            startThread();
        }

        void stop() override
        {
            if (! isThreadRunning())
                return;

            // The lock must not be held here: the thread needs it for each round, and waiting for
            // the thread while holding it could block until the timeout of 2000 ms.
            stopThread (2000);

            juce::AudioIODeviceCallback* old = nullptr;
            {
                const std::scoped_lock lock (callbackMutex);
                // Takes the pointer out under the lock and leaves null behind. The stop notice is
                // then sent without the lock, after the audio thread has ended, so it cannot
                // overlap an audio callback.
                std::swap (old, callback);
            }

            if (old != nullptr)
                old->audioDeviceStopped();

            log->add ("stop");
        }

        bool isPlaying() override                                  { return isThreadRunning(); }
        juce::String getLastError() override                       { return {}; }
        int getCurrentBufferSizeSamples() override                 { return FakeAudioDeviceType::blockSize; }
        double getCurrentSampleRate() override                     { return FakeAudioDeviceType::sampleRate; }
        int getCurrentBitDepth() override                          { return 32; }
        juce::BigInteger getActiveOutputChannels() const override  { return activeOutputs; }
        juce::BigInteger getActiveInputChannels() const override   { return {}; }
        int getOutputLatencyInSamples() override                   { return 0; }
        int getInputLatencyInSamples() override                    { return 0; }

    private:
        void run() override
        {
            while (! threadShouldExit())
            {
                {
                    // Held during the whole callback, so the pointer cannot be swapped while it is
                    // in use, and released before the wait.
                    const std::scoped_lock lock (callbackMutex);

                    if (callback != nullptr)
                    {
                        buffer.clear();
                        // There are no inputs, hence null and 0. The channel count is at most 2
                        // after the limit set in open, so it fits the buffer.
                        callback->audioDeviceIOCallbackWithContext (nullptr, 0, buffer.getArrayOfWritePointers(),
                                                                    activeOutputs.countNumberOfSetBits(),
                                                                    buffer.getNumSamples(), {});
                        log->add ("callback");
                    }
                }

                // Unlike a plain sleep, this wait ends early when stopThread signals the thread.
                wait (2);
            }
        }

        std::shared_ptr<FakeAudioLog> log;
        juce::AudioBuffer<float> buffer;
        juce::BigInteger activeOutputs;
        bool opened = false;
        std::mutex callbackMutex;
        juce::AudioIODeviceCallback* callback = nullptr;
    };
}

FakeAudioDeviceType::FakeAudioDeviceType (juce::StringArray deviceNames, std::shared_ptr<FakeAudioLog> eventLog,
                                          const juce::String& nameOfType)
    : juce::AudioIODeviceType (nameOfType),
      names (std::move (deviceNames)),
      log (std::move (eventLog))
{
}

juce::StringArray FakeAudioDeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? juce::StringArray() : names;
}

int FakeAudioDeviceType::getDefaultDeviceIndex (bool forInput) const
{
    // Index 0 makes the first name the default output, and -1 says that there is no default input.
    return forInput ? -1 : 0;
}

int FakeAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    return (device == nullptr || asInput) ? -1 : names.indexOf (device->getName());
}

juce::AudioIODevice* FakeAudioDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String&)
{
    // The caller takes ownership of the new device. A name that is not in the list gives null,
    // which is how a device missing from the system is imitated.
    return names.contains (outputDeviceName) ? new FakeAudioDevice (outputDeviceName, getTypeName(), log) : nullptr;
}

std::vector<std::unique_ptr<juce::AudioIODeviceType>> makeFakeDeviceTypes (std::shared_ptr<FakeAudioLog> log)
{
    std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
    // The order matters: "Fake Output A" comes first and is therefore the default that the holder
    // tests expect.
    types.push_back (std::make_unique<FakeAudioDeviceType> (juce::StringArray { "Fake Output A", "Fake Output B" }, std::move (log)));
    return types;
}
