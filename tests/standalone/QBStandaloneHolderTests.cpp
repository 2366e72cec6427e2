/*
 * Runs a complete holder, with its processor, editor and audio device, against fake device types
 * and a real state file. Building a holder already restores the file, opens a device and creates
 * the editor, so a test must write the file before it calls makeHolder. The fake devices call back
 * from their own thread and record what happens in a shared log, which the tests poll or compare
 * by position. Changes made through the manager reach the disk when saveState is called, and the
 * saved XML is then parsed again.
 */
#include "standalone/QBStandaloneHolder.h"

#include "core/QBDataFolders.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "editor/framework/QBEditor.h"
#include "editor/framework/QBImages.h"
#include "editor/library/QBSettingsPanel.h"
#include "library/QBLibraryManager.h"
#include "standalone/support/FakeAudioDevice.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

class QBStandaloneHolderTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A state file left by an earlier run would change the size and device of a first start,
        // so every test begins without one. Creating the folder also succeeds when it already
        // exists.
        ASSERT_TRUE (stateFile.getParentDirectory().createDirectory());
        stateFile.deleteFile();
    }

    void TearDown() override    { stateFile.deleteFile(); }

    std::unique_ptr<QBStandaloneHolder> makeHolder()
    {
        // The fixture and the devices share the log, so events recorded while a holder is being
        // destroyed can still be read afterwards.
        return std::make_unique<QBStandaloneHolder> (makeFakeDeviceTypes (log));
    }

    std::unique_ptr<QBStandaloneHolder> makeHolderWithoutDevices()
    {
        // The holder still gets a device type, but one that lists no names. Its createDevice
        // returns null for whatever name is asked for, so nothing can open.
        QBStandaloneHolder::DeviceTypes types;
        types.push_back (std::make_unique<FakeAudioDeviceType> (juce::StringArray(), log));
        return std::make_unique<QBStandaloneHolder> (std::move (types));
    }

    /** Waits until the running device has called back a few times. */
    bool waitForCallbacks (int count) const
    {
        // After three seconds the wait gives up, so a device that never plays fails the test
        // instead of hanging it. The count is taken once more for the result, which lets a
        // callback arriving right at the deadline still count.
        const auto deadline = juce::Time::getMillisecondCounter() + 3000;

        while (log->count ("callback") < count && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (2);

        return log->count ("callback") >= count;
    }

    static juce::String currentDeviceName (QBStandaloneHolder& holder)
    {
        auto* device = holder.getDeviceManager().getCurrentAudioDevice();
        return device != nullptr ? device->getName() : juce::String();
    }

    // Members are built in this order and destroyed in reverse, so JUCE is initialised before the
    // others and outlives them. The holders are locals of the tests and are gone before any of
    // these members.
    const juce::ScopedJuceInitialiser_GUI juce;
    const QBProgramKind::ScopedOverride standalone { true };
    const std::shared_ptr<FakeAudioLog> log = std::make_shared<FakeAudioLog>();
    const juce::File stateFile = getApplicationDataFolder().getChildFile ("state.kvx");
};

TEST_F (QBStandaloneHolderTests, FirstStartPlaysTheStandaloneProcessorOnTheDefaultDevice)
{
    const auto holder = makeHolder();
    auto& processor = holder->getProcessor();

    EXPECT_EQ (processor.wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_TRUE (processor.getParameters().isEmpty());

    ASSERT_GE (processor.getBusCount (false), 1);
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabled());
    EXPECT_EQ (processor.getBus (false, 0)->getNumberOfChannels(), 2);

    // Buses after the first exist but start disabled, which is why the total below is the 2
    // channels of the main bus however many buses there are.
    for (int bus = 1; bus < processor.getBusCount (false); ++bus)
        EXPECT_FALSE (processor.getBus (false, bus)->isEnabled()) << "bus " << bus;

    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);

    auto* device = holder->getDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), "Fake Output A");
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 0);
    // The fake device announces its rate before it starts its thread, so once callbacks have been
    // logged the processor must already know the 48000 Hz.
    EXPECT_TRUE (waitForCallbacks (3));
    EXPECT_EQ (processor.getSampleRate(), FakeAudioDeviceType::sampleRate);

    ASSERT_NE (holder->getEditor(), nullptr);
    EXPECT_EQ (processor.getActiveEditor(), holder->getEditor());
    EXPECT_EQ (holder->getEditor()->getWidth(), 1024);
    EXPECT_EQ (holder->getEditor()->getHeight(), 768);
}

TEST_F (QBStandaloneHolderTests, WithoutAnyDeviceTheEditorOpensAndTheProcessorKeepsItsStartingRate)
{
    const auto holder = makeHolderWithoutDevices();

    EXPECT_EQ (holder->getDeviceManager().getCurrentAudioDevice(), nullptr);
    // No device means no announcement of a rate or block size, so the values the holder set at the
    // start must remain.
    EXPECT_EQ (holder->getProcessor().getSampleRate(), QBStandaloneHolder::initialSampleRate);
    EXPECT_EQ (holder->getProcessor().getBlockSize(), QBStandaloneHolder::initialBlockSize);
    ASSERT_NE (holder->getEditor(), nullptr);
    EXPECT_EQ (holder->getEditor()->getWidth(), 1024);
}

// One state document and what a holder built from it must show. The device is the one that
// actually opens, which can differ from the one the document names.
struct LoadCase
{
    const char* name;
    const char* document;   // null: no file
    int width, height;
    const char* device;
    int inputChannel;
};

TEST_F (QBStandaloneHolderTests, StartsFromWhatTheStateFileRestores)
{
    // Each value falls back on its own. "unknown device" keeps its 900 x 700 but opens the default
    // output, and "non-positive size" gets 1024 x 768 yet still opens output B. A wrong root or
    // damaged XML discards everything, and a Midi element outside Settings is ignored, leaving
    // channel 0.
    const LoadCase cases[] {
        { "no file", nullptr, 1024, 768, "Fake Output A", 0 },
        { "damaged", "<Quillbright.Brindlex_State e-width=\"800\" e-height=\"600\"><Settings audio-device=\"Fake Output B\"",
          1024, 768, "Fake Output A", 0 },
        { "another root", "<Quillbright.Other_State e-width=\"800\" e-height=\"600\"><Settings audio-device=\"Fake Output B\">"
                          "<Midi input-channel=\"5\"/></Settings></Quillbright.Other_State>",
          1024, 768, "Fake Output A", 0 },
        { "no Settings", "<Quillbright.Brindlex_State e-width=\"800\" e-height=\"600\"><Midi input-channel=\"5\"/></Quillbright.Brindlex_State>",
          800, 600, "Fake Output A", 0 },
        { "non-positive size", "<Quillbright.Brindlex_State e-width=\"0\" e-height=\"-20\"><Settings audio-device=\"Fake Output B\"/></Quillbright.Brindlex_State>",
          1024, 768, "Fake Output B", 0 },
        { "unknown device", "<Quillbright.Brindlex_State e-width=\"900\" e-height=\"700\"><Settings audio-device=\"Gone USB Card\"/></Quillbright.Brindlex_State>",
          900, 700, "Fake Output A", 0 },
        { "default device", "<Quillbright.Brindlex_State><Settings audio-device=\"DeviceDefault\"/></Quillbright.Brindlex_State>",
          1024, 768, "Fake Output A", 0 },
        { "everything", "<Quillbright.Brindlex_State pv=\"1.2.1\" e-width=\"1280\" e-height=\"960\"><Settings audio-device=\"Fake Output B\">"
                        "<Midi input-channel=\"5\"/><MIDI-Inputs/></Settings></Quillbright.Brindlex_State>",
          1280, 960, "Fake Output B", 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (c.document != nullptr)
            ASSERT_TRUE (stateFile.replaceWithText (c.document));
        else
            stateFile.deleteFile();

        // Restoring happens while the holder is built, so every case needs a new one. It is
        // destroyed at the end of the turn, before the next document is written.
        const auto holder = makeHolder();
        auto& manager = holder->getProcessor().getManager();

        EXPECT_EQ (manager.getEditorWidth(), c.width);
        EXPECT_EQ (manager.getEditorHeight(), c.height);
        ASSERT_NE (holder->getEditor(), nullptr);
        EXPECT_EQ (holder->getEditor()->getWidth(), c.width);
        EXPECT_EQ (holder->getEditor()->getHeight(), c.height);
        EXPECT_EQ (currentDeviceName (*holder), c.device);
        EXPECT_EQ (manager.getMidiManager().getInputChannel(), c.inputChannel);
    }
}

TEST_F (QBStandaloneHolderTests, SavesTheRunningDeviceTheSizeAndTheMidiSettings)
{
    // The document names output B, not the default, so finding B in the saved file shows that the
    // running device was written and not a fallback.
    ASSERT_TRUE (stateFile.replaceWithText ("<Quillbright.Brindlex_State><Settings audio-device=\"Fake Output B\">"
                                            "<MIDI-Inputs><I>unplugged:1</I></MIDI-Inputs></Settings></Quillbright.Brindlex_State>"));
    const auto holder = makeHolder();
    auto& manager = holder->getProcessor().getManager();

    // An input that is not present is asked for, but opens nothing and is not written back.
    EXPECT_EQ (holder->getConnectedMidiInputs(), juce::StringArray { "unplugged:1" });

    // These values differ from the restored ones (1024 x 768 and channel 0), so the saved file has
    // to come from the live manager and not from the document that was read.
    manager.setEditorSize (1100, 820);
    manager.getMidiManager().setInputChannel (3);
    holder->saveState();

    const auto xml = juce::XmlDocument::parse (stateFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Quillbright.Brindlex_State");
    EXPECT_EQ (xml->getStringAttribute ("pv"), "1.2.1");
    EXPECT_EQ (xml->getIntAttribute ("e-width"), 1100);
    EXPECT_EQ (xml->getIntAttribute ("e-height"), 820);

    const auto* settings = xml->getChildByName ("Settings");
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getStringAttribute ("audio-device"), "Fake Output B");
    // Both children are expected in this order, and MIDI-Inputs is written even when it has no
    // entries.
    ASSERT_EQ (settings->getNumChildElements(), 2);
    EXPECT_EQ (settings->getChildElement (0)->getTagName(), "Midi");
    EXPECT_EQ (settings->getChildElement (0)->getIntAttribute ("input-channel"), 3);
    EXPECT_EQ (settings->getChildElement (1)->getTagName(), "MIDI-Inputs");
    EXPECT_EQ (settings->getChildElement (1)->getNumChildElements(), 0);
}

TEST_F (QBStandaloneHolderTests, TheSettingsPanelGetsTheHolderAndChoosesItsAudioDevice)
{
    const auto holder = makeHolder();
    auto& manager = holder->getProcessor().getManager();
    auto& panel = *holder->getEditor()->settingsPanel;
    ASSERT_TRUE (panel.isStandaloneLayout());

    // Showing the panel lists the device types' outputs, the open one chosen.
    manager.setCurrentExtraPanel (QBExtraPanel::settings);
    auto& box = *panel.audioDeviceBox;
    EXPECT_EQ (panel.getDeviceTypeNames(), juce::StringArray { "Fake" });
    // Item ids count from 1, because 0 means no selection in a JUCE combo box, while item indexes
    // count from 0. Output B is therefore index 1 with id 2.
    ASSERT_EQ (box.getNumItems(), 2);
    EXPECT_EQ (box.getItemText (1), "Fake Output B");
    EXPECT_EQ (box.getSelectedId(), 1);

    // The synchronous notification runs the change handler before this call returns, so the new
    // device can be checked on the next line.
    box.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (currentDeviceName (*holder), "Fake Output B");
    // The log still holds the callbacks of output A. Waiting for three more than the present count
    // keeps those from satisfying the check.
    EXPECT_TRUE (waitForCallbacks (log->count ("callback") + 3)) << "the new device plays";

    // The holder answers for its inputs: one that cannot open is off.
    EXPECT_FALSE (holder->isMidiInputEnabled ("unplugged:1"));
    EXPECT_FALSE (holder->isMidiInputEnabled ({}));
}

TEST_F (QBStandaloneHolderTests, SavingWithNoDeviceOpenNamesTheDefaultDevice)
{
    const auto holder = makeHolderWithoutDevices();
    holder->saveState();

    const auto xml = juce::XmlDocument::parse (stateFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("Settings")->getStringAttribute ("audio-device"), "DeviceDefault");
}

// Destroys a playing holder and proves the order from one log: last callback, device closed,
// device destroyed, editor deleted. The processor's end leaves no event, so it is observed through
// the lifetime of the shared images.
TEST_F (QBStandaloneHolderTests, TeardownStopsAudioBeforeTheEditorGoesAndTheProcessorLast)
{
    // Watches the editor's deletion from outside, as the window does.
    struct EditorWatch : juce::ComponentListener
    {
        // Keeps a weak pointer only, since a strong one would hold the images alive and hide the
        // end of the processor.
        EditorWatch (FakeAudioLog& l, std::weak_ptr<QBImages> i) : log (l), images (std::move (i)) {}

        void componentBeingDeleted (juce::Component&) override
        {
            // Goes into the same log as the device events, which makes the positions comparable.
            log.add ("editor deleted");
            processorAliveThen = ! images.expired();
        }

        FakeAudioLog& log;
        std::weak_ptr<QBImages> images;
        bool processorAliveThen = false;
    };

    auto holder = makeHolder();
    // Ensures that audio is running and that the log holds a callback for the search below to
    // find.
    ASSERT_TRUE (waitForCallbacks (5));

    // The processor holds the shared image set: it lives exactly as long as some instance does.
    EditorWatch watch (*log, QBImages::getOrCreate());
    holder->getEditor()->addComponentListener (&watch);

    // Must happen while the watch still exists. The watch is declared after the holder and would
    // otherwise be destroyed first, leaving the editor with a dangling listener.
    holder.reset();

    const auto events = log->events();
    const auto position = [&events] (const std::string& event)
    {
        // An event that was never logged gives the size of the log, one past the last valid index.
        return std::find (events.begin(), events.end(), event) - events.begin();
    };
    // The base of a reverse iterator points one past the element found, hence the minus 1. For
    // open, callback, callback, stop, close the result is 2.
    const auto lastCallback = std::find (events.rbegin(), events.rend(), "callback").base() - events.begin() - 1;

    // A missing "editor deleted" would sit at the end and satisfy the comparisons below. With this
    // check, the chain of smaller positions also proves that "close" and "destroy" were logged.
    ASSERT_LT (position ("editor deleted"), (std::ptrdiff_t) events.size());
    EXPECT_LT (lastCallback, position ("close"));
    EXPECT_LT (position ("close"), position ("destroy"));
    EXPECT_LT (position ("destroy"), position ("editor deleted"));
    // Together these two place the end of the processor: the images were alive while the editor
    // was being deleted and are gone once the holder is.
    EXPECT_TRUE (watch.processorAliveThen);
    EXPECT_TRUE (watch.images.expired());
}

TEST_F (QBStandaloneHolderTests, APackOnTheCommandLineShowsTheLibraryOverThePage)
{
    const struct
    {
        const char* commandLine;
        bool shown;
    } cases[] {
        { "\"/tmp/My Pack.qvpack\"", true },
        { "/tmp/x.QVPACK", false },
        { "\"/tmp/My Pack.qvpack\" extra", false },
        { "--verbose", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.commandLine);
        const auto holder = makeHolder();
        auto& manager = holder->getProcessor().getManager();
        // The library covers the current page without replacing it, so the page must read the same
        // after the call, whether or not a pack was found.
        const auto pageBefore = manager.getCurrentEditorPanel();

        holder->openFileFromCommandLine (c.commandLine);

        EXPECT_EQ (manager.isShowingLibraryPanel(), c.shown);
        EXPECT_EQ (manager.getCurrentEditorPanel(), pageBefore);

        // A second pack while the library is shown keeps it shown.
        holder->openFileFromCommandLine (c.commandLine);
        EXPECT_EQ (manager.isShowingLibraryPanel(), c.shown);
    }
}

} // namespace
