// The settings overlay (QBSettingsPanel) of a real instance, in the plug-in and the standalone
// layouts: its MIDI device lists, audio devices, pitch-bend depths, caches, library location,
// mapped-range switch, "INIT STATE", and its layout at the 1014 x 410 a 1024 x 768 editor gives it.

#include "editor/framework/WidgetTestSupport.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "core/QBSettings.h"
#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBPopupController.h"
#include "editor/library/QBMidiInputRouting.h"
#include "editor/library/QBSettingsPanel.h"
#include "engine/sampler/QBLayer.h"
#include "library/QBLibraryManager.h"
#include "standalone/support/FakeAudioDevice.h"
#include "support/FakeMidiDevices.h"
#include "support/HeadlessWindow.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

/** The holder's MIDI inputs as the panel sees them: a set of identifiers switched on. */
struct FakeInputRouting : QBMidiInputRouting
{
    bool isMidiInputEnabled (const juce::String& identifier) const override     { return enabled.contains (identifier); }
    // Connecting twice leaves one entry, so a single disconnect switches the input off.
    void connectMidiInput (const juce::String& identifier) override             { enabled.addIfNotAlreadyThere (identifier); }
    void disconnectMidiInput (const juce::String& identifier) override          { enabled.removeString (identifier); }

    // Holds identifiers such as "in-2", not the names shown in the list.
    juce::StringArray enabled;
};

/** Keeps the process-wide settings record and its file as they were. */
struct SettingsKeeper
{
    SettingsKeeper()
    {
        // A missing file also loads as empty text, so the flag is what tells the destructor
        // whether to write the text back or delete the file.
        hadFile = record.settingsFile.existsAsFile();
        file = record.settingsFile.loadFileAsString();
    }

    ~SettingsKeeper()
    {
        // Just these four values and the file are put back. A test that changes another value of
        // the record has to restore it itself or have it added here.
        record.extraFontHeight = extra;
        record.preloadCacheBuffers = preload;
        record.readCacheSize = size;
        record.readCacheThreads = threads;

        if (hadFile)
            record.settingsFile.replaceWithText (file);
        else
            record.settingsFile.deleteFile();
    }

    // Must stay ahead of the saved values, whose initialisers read through it. They are copied
    // before the constructor's body runs, so before a test can change them.
    QBSettings& record = QBSettings::getInstance();
    const int extra = record.extraFontHeight.load(), preload = record.preloadCacheBuffers.load(),
              size = record.readCacheSize.load(), threads = record.readCacheThreads.load();
    bool hadFile = false;
    juce::String file;
};

// Gives each test its own processor with fake MIDI devices, a headless window and file choosers
// that are recorded instead of opened. The panel is not built by the constructor: a test first
// prepares settings or manager state, then calls makePanel() for the layout it needs.
class SettingsPanelTest : public ::testing::Test
{
protected:
    SettingsPanelTest()
    {
        midiDevices.setOutputs ({ FakeMidiSystem::device ("Out A", "a"), FakeMidiSystem::device ("Out B", "b"),
                                  FakeMidiSystem::device ("Out C", "c") });
        midiDevices.setInputs ({ FakeMidiSystem::device ("Keys In", "in-1"), FakeMidiSystem::device ("Pads In", "in-2") });
        // Replaces the manager's devices before a panel exists, so the panel's lists start from
        // the fake ones.
        midi().setDevices (midiDevices.makeDevices());
        window.setLookAndFeel (&lookAndFeel);
    }

    ~SettingsPanelTest() override
    {
        // Popups and panel go while the manager they use is still alive, and the window drops its
        // look before the look is destroyed.
        closeAllPopups();
        panel.reset();
        window.setLookAndFeel (nullptr);
    }

    void makePanel (bool standalone)
    {
        // The override ends with this function. The panel is built and laid out within it and has
        // to remember its kind, since the tests ask for isStandaloneLayout() later.
        const QBProgramKind::ScopedOverride kind (standalone);
        panel = std::make_unique<QBSettingsPanel> (manager());
        window.addAndMakeVisible (*panel);
        panel->setBounds (window.getLocalBounds());
    }

    QBManager& manager()                    { return processor->getManager(); }
    QBMidiManager& midi()                   { return manager().getMidiManager(); }
    QBPopupController& popups()             { return manager().getPopupController(); }
    QBSettings& settings()                  { return QBSettings::getInstance(); }

    QBSettingsPanel::MidiOutputsListItem& outputRow (int row)
    {
        // A list box has components just for rows on screen, so the panel needs its bounds first;
        // all four rows then fit. The list owns the component and may replace it, so tests fetch
        // the row again after a change. The cast is checked by jassert alone, which does nothing
        // in a release build.
        auto* item = dynamic_cast<QBSettingsPanel::MidiOutputsListItem*> (panel->midiOutputsList->getComponentForRowNumber (row));
        jassert (item != nullptr);
        return *item;
    }

    static juce::StringArray itemTexts (const juce::ComboBox& box)
    {
        juce::StringArray texts;

        // Joins text and id, as in "ARP 1=1", so that one comparison covers the texts, the ids and
        // their order.
        for (int i = 0; i < box.getNumItems(); ++i)
            texts.add (box.getItemText (i) + "=" + juce::String (box.getItemId (i)));

        return texts;
    }

    // Takes an index from 0, not an item id. The synchronous notification means that the panel's
    // handler has run on return, with no flush() needed.
    static void choose (juce::ComboBox& box, int itemIndex)     { box.setSelectedItemIndex (itemIndex, juce::sendNotificationSync); }

    /** A drag on a box that ends at `value`: pressed, moved there, released. */
    static void dragTo (QBBoxSliderWithTitle& box, double value)
    {
        // The pointer stays at the centre of the slider. The value set between press and release
        // stands in for the movement, so the result does not depend on the slider's pixel scale.
        auto& slider = box.slider;
        const auto start = slider.getLocalBounds().getCentre().toFloat();
        slider.mouseDown (mouseEvent (slider, start, leftButton, start));
        slider.setValue (value, juce::sendNotificationSync);
        slider.mouseUp (mouseEvent (slider, start, leftButton, start, true));
    }

    void closeAllPopups()
    {
        // Works from the newest popup down until none is left; the result 0 is neither a "Yes"
        // from a test nor a real button press.
        while (auto* popup = popups().getNewestPopup())
            popups().removePopupMessage (popup->getType(), 0);
    }

    // Runs the message loop for 10 milliseconds. triggerClick() posts its click, so a test has to
    // call this before it checks what the click did.
    static void flush()     { juce::MessageManager::getInstance()->runDispatchLoopUntil (10); }

    // Declared first and so destroyed last: the message system outlives every component below.
    juce::ScopedJuceInitialiser_GUI juce;
    std::shared_ptr<QBImages> images = QBImages::getOrCreate();
    // Ahead of the processor, so the settings are saved before the processor is created and
    // restored after it is gone.
    SettingsKeeper keeper;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    FakeMidiSystem midiDevices;
    // Ahead of the window, which points to it and must not outlive it.
    QBDefaultLAF lookAndFeel;
    HeadlessWindow window { 1014, 410 };
    std::unique_ptr<QBSettingsPanel> panel;
    // `choosers` and `answers` grow together: the answer to choosers[0] is answers[0]. A test
    // calls it by hand, more than once if it likes, in place of the user's choice.
    std::vector<QBFileChooser::Request> choosers;
    std::vector<QBFileChooser::ResultCallback> answers;
    // Declared after the two vectors it fills, so it is destroyed before them and cannot record
    // into vectors that are gone.
    QBFileChooser::ScopedLauncher launcher { [this] (const QBFileChooser::Request& request, QBFileChooser::ResultCallback answer)
                                             { choosers.push_back (request); answers.push_back (std::move (answer)); } };
};

//==============================================================================
TEST_F (SettingsPanelTest, ControlsSitAtTheirPlacesInBothLayouts)
{
    for (const auto standalone : { false, true })
    {
        makePanel (standalone);
        EXPECT_EQ (panel->isStandaloneLayout(), standalone);

        EXPECT_EQ (panel->initStateButton->getBounds(), juce::Rectangle<int> (180, 84, 102, 25));
        // Just the position is fixed here, not the size.
        EXPECT_EQ (panel->inputChannelBox->getBounds().getPosition(), juce::Point<int> (180, 134));
        EXPECT_EQ (panel->midiOutputsList->getBounds(), juce::Rectangle<int> (180, 209, 236, 125));
        // int (125 / 4) = 31, so four rows take 124 of the 125 pixels.
        EXPECT_EQ (panel->midiOutputsList->getRowHeight(), 31) << "four rows visible";
        EXPECT_EQ (panel->masterDepthBox->getBounds(), juce::Rectangle<int> (180, 352, 80, 25));
        EXPECT_EQ (panel->mpeDepthBox->getBounds(), juce::Rectangle<int> (278, 352, 80, 25));
        EXPECT_EQ (panel->fontSizeSelector->getBounds(), juce::Rectangle<int> (627, 305, 152, 25));
        EXPECT_EQ (panel->mappedRangeButton->getBounds(), juce::Rectangle<int> (627, 243, 57, 25));
        EXPECT_EQ (panel->preloadBuffersBox->getBounds(), juce::Rectangle<int> (627, 352, 101, 25));
        EXPECT_EQ (panel->readCacheSizeBox->getBounds(), juce::Rectangle<int> (738, 352, 101, 25));
        EXPECT_EQ (panel->readCacheThreadsBox->getBounds(), juce::Rectangle<int> (849, 352, 89, 25));

        // The library row: the text box, "···" 150 % and the reset button 110 % of its height.
        EXPECT_EQ (panel->resetLibraryButton->getBounds(), juce::Rectangle<int> (938 - 27, 273, 27, 25));
        // The row is 25 high and packed leftwards from 938: int (27.5) = 27 puts the reset button
        // at 911, int (37.5) = 37 puts this one at 874, and the text box takes what is left from
        // 627.
        EXPECT_EQ (panel->chooseLibraryButton->getBounds(), juce::Rectangle<int> (911 - 37, 273, 37, 25));
        EXPECT_EQ (panel->libraryPathBox->getBounds(), juce::Rectangle<int> (627, 273, 874 - 627, 25));

        // Controls of the other layout are not created at all, so these pointers are null and must
        // be tested before use.
        EXPECT_EQ (panel->arpOutputBox != nullptr, ! standalone);
        EXPECT_EQ (panel->audioDeviceBox != nullptr, standalone);
        EXPECT_EQ (panel->midiInputsList != nullptr, standalone);

        if (standalone)
        {
            EXPECT_EQ (panel->midiInputsList->getBounds(), juce::Rectangle<int> (627, 84, 311, 103));
            EXPECT_EQ (panel->audioDeviceBox->getBounds(), juce::Rectangle<int> (627, 213, 180, 25));
        }
        else
        {
            EXPECT_EQ (panel->arpOutputBox->getBounds(), juce::Rectangle<int> (180, 164, 102, 25));
        }

        // Labels end 20 pixels left of their control: white text there, none right beside it.
        const auto image = snapshot (*panel);
        // The strip stops at 180, where the channel box starts, so bright pixels here come from
        // the label. It begins at x 0, so its coordinates are the panel's own.
        const auto labelText = boundsOf (image.getClippedImage ({ 0, 134, 180, 25 }),
                                         [] (juce::Colour c) { return c.getBrightness() > 0.9f; });
        EXPECT_FALSE (labelText.isEmpty()) << "INPUT MIDI CHANNEL";
        EXPECT_LE (labelText.getRight(), 160);
        // The lower limit shows that the text is set against the right end of its space instead of
        // ending anywhere before it.
        EXPECT_GE (labelText.getRight(), 150);

        // "PLUGIN MIDI OUTPUT" only in the plug-in; "AUDIO DEVICE" only in the standalone program.
        const auto whiteIn = [&image] (juce::Rectangle<int> area)
        {
            return ! boundsOf (image.getClippedImage (area), [] (juce::Colour c) { return c.getBrightness() > 0.9f; }).isEmpty();
        };
        // Both areas are in the row of a control found in just one layout and stop 20 pixels short
        // of it: 180 - 20 = 160 here, 627 - 20 = 607 below.
        EXPECT_EQ (whiteIn ({ 0, 164, 160, 25 }), ! standalone);
        EXPECT_EQ (whiteIn ({ 450, 213, 157, 25 }), standalone);

        // Otherwise makePanel() would build the second panel before the first is destroyed, and a
        // panel that goes away empties the library's path callback.
        panel.reset();
    }
}

TEST_F (SettingsPanelTest, ThePluginChoosesWhichArpeggiatorSendsToTheHost)
{
    makePanel (false);
    auto& box = *panel->arpOutputBox;
    EXPECT_EQ (itemTexts (box), juce::StringArray ({ "ARP 1=1", "ARP 2=2", "ARP 3=3", "ARP 4=4", "ALL=5" }));
    // Item ids are one above the stored output, because a combo box uses id 0 for "nothing
    // selected". Output 0 is "ARP 1", and "ALL" is output 4 with id 5.
    EXPECT_EQ (box.getSelectedId(), midi().getArpOutput() + 1);

    choose (box, 1);
    EXPECT_EQ (midi().getArpOutput(), 1);
    choose (box, 4);
    EXPECT_EQ (midi().getArpOutput(), 4);
}

TEST_F (SettingsPanelTest, EachLayersRowChoosesItsOutputDeviceAndChannel)
{
    makePanel (false);
    // Makes the list create its row components, which outputRow() needs.
    panel->midiOutputsList->updateContent();

    for (int row = 0; row < 4; ++row)
    {
        auto& item = outputRow (row);
        EXPECT_EQ (item.deviceBox.getName(), "OD" + juce::String (row));
        EXPECT_EQ (item.channelBox.getName(), "OC" + juce::String (row));
        EXPECT_EQ (itemTexts (item.deviceBox), juce::StringArray ({ "-=1", "Out A=2", "Out B=3", "Out C=4" }));
        EXPECT_EQ (item.channelBox.getNumItems(), 16);
        EXPECT_EQ (item.channelBox.getItemText (9), "Ch. 10");
        // Id 1 is "-": no device is chosen for a layer at the start.
        EXPECT_EQ (item.deviceBox.getSelectedId(), 1);
        // Both start as the opposite of what is expected, so the checks would fail if the call
        // left them untouched.
        bool self = true, children = false;
        item.getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self) << "only its boxes take clicks";
        EXPECT_TRUE (children);
    }

    // The tenth channel of the third row: layer index 2, channel 10.
    choose (outputRow (2).channelBox, 9);
    EXPECT_EQ (midi().getLayerOutput (2).channel.load(), 10);

    // Index 2 is "Out B", since "-" takes index 0. The choice stores the name and opens the device
    // at once.
    choose (outputRow (2).deviceBox, 2);
    EXPECT_EQ (midi().getLayerOutput (2).name, "Out B");
    EXPECT_EQ (midiDevices.opened().back().identifier, "b");

    // The rows follow the MIDI manager: a state's settings, or a device that went away.
    midi().setOutputChannelForLayer (0, 7);
    // Tells the panel to read the manager again; the rows then show channel 7 as item id 7.
    panel->midiSettingsLoaded();
    EXPECT_EQ (outputRow (0).channelBox.getSelectedId(), 7);
    EXPECT_EQ (outputRow (2).deviceBox.getText(), "Out B");

    midiDevices.setOutputs ({ FakeMidiSystem::device ("Out A", "a"), FakeMidiSystem::device ("Out C", "c") });
    // Called directly instead of waiting for the timer: this is the poll that notices changed
    // devices.
    midi().timerCallback();
    // Ids are places in the current list, not fixed to a device: with "Out B" gone, "Out C" moves
    // from 4 to 3.
    EXPECT_EQ (itemTexts (outputRow (2).deviceBox), juce::StringArray ({ "-=1", "Out A=2", "Out C=3" }));
    EXPECT_EQ (outputRow (2).deviceBox.getText(), "-") << "a stored device no longer listed";
}

TEST_F (SettingsPanelTest, TheInputChannelAndThePitchBendDepthsFollowTheMidiManagerBothWays)
{
    makePanel (false);
    auto& channel = *panel->inputChannelBox;
    // "OMNI" and 16 channels. The index is the channel number, with 0 for "OMNI", and the id is
    // one more.
    EXPECT_EQ (channel.getNumItems(), 17);
    EXPECT_EQ (channel.getItemText (0), "OMNI");
    EXPECT_EQ (channel.getItemId (16), 17);
    EXPECT_EQ (channel.getItemText (16), "16");

    choose (channel, 5);
    EXPECT_EQ (midi().getInputChannel(), 5);
    choose (channel, 0);
    EXPECT_EQ (midi().getInputChannel(), 0);

    midi().setInputChannel (9);
    // The panel is told here that the inputs changed. The depth boxes below follow their setters
    // without such a call.
    panel->midiInputsChanged();
    EXPECT_EQ (channel.getSelectedItemIndex(), 9);

    EXPECT_EQ (panel->mpeDepthBox->slider.getValue(), 48.0);
    EXPECT_EQ (panel->mpeDepthBox->slider.getMinimum(), 1.0);
    EXPECT_EQ (panel->masterDepthBox->slider.getMaximum(), 48.0);

    // The value reaches the manager straight from the change notification, with no drag needed,
    // unlike the cache boxes.
    panel->mpeDepthBox->slider.setValue (24.0, juce::sendNotificationSync);
    EXPECT_EQ (midi().getMpePitchBendDepth(), 24);
    panel->masterDepthBox->slider.setValue (12.0, juce::sendNotificationSync);
    EXPECT_EQ (midi().getGlobalPitchBendDepth(), 12);

    // A depth set elsewhere moves the box; the box does not send it back.
    int sent = 0;
    // Replaces the box's own handler, so from here on this box no longer sends its value to the
    // manager. The counter would rise if showing a new depth raised a change notification, which
    // could send the value round in a circle.
    panel->mpeDepthBox->slider.onValueChange = [&sent] { ++sent; };
    midi().setMpePitchBendDepth (36);
    midi().setGlobalPitchBendDepth (5);
    EXPECT_EQ (panel->mpeDepthBox->slider.getValue(), 36.0);
    EXPECT_EQ (panel->masterDepthBox->slider.getValue(), 5.0);
    EXPECT_EQ (sent, 0);
}

TEST_F (SettingsPanelTest, TheStandaloneListsInputsToSwitchAndTheAudioDevicesByType)
{
    makePanel (true);
    FakeInputRouting routing;
    const auto log = std::make_shared<FakeAudioLog>();
    juce::AudioDeviceManager devices;
    // Three devices in the first type and fifty in the second, two more than the 48 ids a type
    // has.
    devices.addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (juce::StringArray { "A1", "A2", "A3" }, log, "First"));

    juce::StringArray many;

    for (int i = 1; i <= 50; ++i)
        many.add ("B" + juce::String (i));

    devices.addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (many, log, "Second"));
    // No inputs, two outputs and no saved state; the first device is then expected to be open.
    devices.initialise (0, 2, nullptr, false);
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    ASSERT_EQ (devices.getCurrentAudioDevice()->getName(), "A1");

    // Without a holder the box stays empty; the holder hands itself over and the box fills.
    panel->refreshDeviceLists();
    EXPECT_EQ (panel->audioDeviceBox->getNumItems(), 0);
    // Both objects are locals that the panel merely points to, so the panel has to be destroyed
    // before this test ends.
    panel->setDeviceHolder (&routing, &devices);

    auto& box = *panel->audioDeviceBox;
    EXPECT_EQ (panel->getDeviceTypeNames(), juce::StringArray ({ "First", "Second" }));
    EXPECT_EQ (box.getNumItems(), 3 + 48) << "a type's devices past its 48 ids are not offered";
    EXPECT_EQ (box.getItemId (0), 1);
    EXPECT_EQ (box.getItemId (2), 3);
    // An id is the type's index x 48 + the device's place + 1. "B1" is 1 x 48 + 0 + 1 = 49 and
    // "B48" is 48 + 47 + 1 = 96, so ids 4 to 48 stay unused although the items are adjacent.
    EXPECT_EQ (box.getItemId (3), 49);
    EXPECT_EQ (box.getItemText (3), "B1");
    EXPECT_EQ (box.getItemId (50), 96);
    EXPECT_EQ (box.getSelectedId(), 1) << "the open device";

    // One choice changes both the device type and the device.
    box.setSelectedId (49, juce::sendNotificationSync);
    EXPECT_EQ (devices.getCurrentAudioDeviceType(), "Second");
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (devices.getCurrentAudioDevice()->getName(), "B1");

    panel->refreshDeviceLists();
    // Filling the box again selects the device that is open, not the first item.
    EXPECT_EQ (box.getSelectedId(), 49);

    // The last id of a type is the edge case: (96 - 1) / 48 = 1 is the second type, while 96 / 48
    // = 2 would be a third one that does not exist.
    box.setSelectedId (96, juce::sendNotificationSync);
    EXPECT_EQ (devices.getCurrentAudioDeviceType(), "Second") << "the 48th of a type keeps its type";
    EXPECT_EQ (devices.getCurrentAudioDevice()->getName(), "B48");

    box.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (devices.getCurrentAudioDeviceType(), "First");
    EXPECT_EQ (devices.getCurrentAudioDevice()->getName(), "A2");

    // The inputs: a click switches one on, a second off again; the dot shows which.
    auto& inputs = *panel->midiInputsList;
    EXPECT_EQ (inputs.getModel()->getNumRows(), 2);
    const auto dotAt = [&] (int row)
    {
        const auto image = snapshot (*panel);
        // The row's place within the list is moved into panel coordinates, and just the square at
        // its left end is searched for the dot's colour. The position takes no account of
        // scrolling, so the list has to be at its top.
        const auto rowArea = inputs.getRowPosition (row, false).translated (inputs.getX(), inputs.getY());
        return countColour (image, rowArea.withWidth (rowArea.getHeight()), juce::Colour (0xffaab6bd)) > 0;
    };

    EXPECT_FALSE (dotAt (1));
    // Goes straight to the list's model, which passes the identifier of row 1 to the routing.
    inputs.getModel()->listBoxItemClicked (1, mouseEvent (inputs, leftButton));
    EXPECT_EQ (routing.enabled, juce::StringArray ({ "in-2" }));
    EXPECT_TRUE (dotAt (1));
    EXPECT_FALSE (dotAt (0));
    inputs.getModel()->listBoxItemClicked (1, mouseEvent (inputs, leftButton));
    EXPECT_TRUE (routing.enabled.isEmpty());
    EXPECT_FALSE (dotAt (1));

    // An unplugged input leaves the list at the next poll.
    midiDevices.setInputs ({ FakeMidiSystem::device ("Keys In", "in-1") });
    midi().timerCallback();
    EXPECT_EQ (inputs.getModel()->getNumRows(), 1);

    // The panel points to `routing` and `devices`, which are destroyed when the test returns,
    // earlier than the fixture's own members.
    panel.reset();
    devices.closeAudioDevice();
}

TEST_F (SettingsPanelTest, CacheBoxesApplyWhenTheirDragEndsAndWriteTheFileOnlyOnAChange)
{
    // Set before the panel is built, so the boxes start from known values and the first drag below
    // really ends where it began.
    settings().readCacheSize = 128;
    settings().preloadCacheBuffers = 8;
    makePanel (false);
    auto& readCache = manager().getReadCache();
    const auto file = settings().settingsFile;
    // With the file gone, its existence shows that something has been written. The fixture's
    // settings keeper puts it back.
    file.deleteFile();

    EXPECT_EQ (panel->readCacheSizeBox->slider.getMinimum(), 32.0);
    EXPECT_EQ (panel->readCacheSizeBox->slider.getMaximum(), 4096.0);
    EXPECT_EQ (panel->readCacheSizeBox->slider.getInterval(), 32.0);
    EXPECT_EQ (panel->readCacheSizeBox->slider.getTextFromValue (256.0), "256 MB");
    EXPECT_EQ (panel->preloadBuffersBox->slider.getMinimum(), 8.0);
    EXPECT_EQ (panel->preloadBuffersBox->slider.getMaximum(), 256.0);
    EXPECT_EQ (panel->preloadBuffersBox->slider.getInterval(), 8.0);
    EXPECT_EQ (panel->readCacheThreadsBox->slider.getMaximum(), 4.0);

    // Released where it started: nothing written, the cache set again all the same.
    dragTo (*panel->readCacheSizeBox, 128.0);
    EXPECT_FALSE (file.exists());
    // The capacity is 256 for each megabyte, so 128 MB gives 32768. The release applies it even
    // though the value did not change; just the write is skipped.
    EXPECT_EQ (readCache.getCapacity(), 128 * 256);

    // Pressed, moved, released: written once, at the release.
    auto& slider = panel->readCacheSizeBox->slider;
    // dragTo() spelled out, because the checks have to run between the move and the release.
    const auto start = slider.getLocalBounds().getCentre().toFloat();
    slider.mouseDown (mouseEvent (slider, start, leftButton, start));
    slider.setValue (256.0, juce::sendNotificationSync);
    EXPECT_FALSE (file.exists()) << "nothing while dragging";
    EXPECT_EQ (readCache.getCapacity(), 128 * 256);
    slider.mouseUp (mouseEvent (slider, start, leftButton, start, true));

    // Loads a separate record from the file, so this proves what was written and not just what is
    // in memory.
    EXPECT_EQ (QBSettings::loadFromFile (file).readCacheSize.load(), 256);
    EXPECT_EQ (readCache.getCapacity(), 256 * 256);
    EXPECT_EQ (readCache.getReadAheadCount(), 8);

    dragTo (*panel->readCacheSizeBox, 4096.0);
    dragTo (*panel->preloadBuffersBox, 256.0);
    EXPECT_EQ (QBSettings::loadFromFile (file).preloadCacheBuffers.load(), 256);
    // (4096 x 3 - 96) / 4064 = 12192 / 4064 = 3, and 3 x 8 + 8 = 32. The cache size limits the
    // read-ahead to 32, while the file keeps the 256 that was chosen.
    EXPECT_EQ (readCache.getReadAheadCount(), 32) << "min (256, ((4096 x 3 - 96) / 4064) x 8 + 8)";
    EXPECT_EQ (readCache.getCapacity(), 4096 * 256);

    dragTo (*panel->readCacheThreadsBox, 3.0);
    EXPECT_EQ (readCache.getNumWorkerThreads(), 3);
    EXPECT_EQ (QBSettings::loadFromFile (file).readCacheThreads.load(), 3);
    // The number of worker threads can go down again as well as up, without a new cache.
    dragTo (*panel->readCacheThreadsBox, 1.0);
    EXPECT_EQ (readCache.getNumWorkerThreads(), 1);

    // A value typed into a box applies at once.
    file.deleteFile();
    // No press comes first, which is how a typed value differs from a drag: there is no release to
    // wait for, so it is applied and written at once.
    panel->preloadBuffersBox->slider.setValue (64.0, juce::sendNotificationSync);
    EXPECT_EQ (QBSettings::loadFromFile (file).preloadCacheBuffers.load(), 64);
}

TEST_F (SettingsPanelTest, OnlyInitStateRecordsAnUndoStepAndItUndoesInOne)
{
    makePanel (false);
    auto& history = manager().getActionManager();
    auto& layer = manager().getLayer (1);
    // A volume to recognise the layer's old state by. The history index is read after this call,
    // so the call itself cannot count as a step below.
    layer.setVolume (0.3f, false, false);
    const auto startIndex = history.getWriteIndex();

    choose (*panel->inputChannelBox, 3);
    panel->mpeDepthBox->slider.setValue (20.0, juce::sendNotificationSync);
    dragTo (*panel->readCacheThreadsBox, 2.0);
    dragTo (*panel->readCacheThreadsBox, 1.0);
    panel->fontSizeSelector->getButton (0).triggerClick();
    panel->mappedRangeButton->triggerClick();
    // Delivers the two posted clicks; without it the history would be checked before they had any
    // effect.
    flush();
    EXPECT_EQ (history.getWriteIndex(), startIndex) << "no layer setting, no undo step";
    EXPECT_FALSE (history.isActionPending());

    panel->initStateButton->triggerClick();
    flush();
    // The history is a ring, so the next index wraps to 0 after the last snapshot.
    EXPECT_EQ (history.getWriteIndex(), (startIndex + 1) % QBActionManager::numSnapshots);
    EXPECT_NE (layer.getVolume(), 0.3f);

    // A single undo must bring the volume back, so the whole reset is one step.
    history.undo();
    EXPECT_FLOAT_EQ (layer.getVolume(), 0.3f);
}

TEST_F (SettingsPanelTest, TheMappedRangeSwitchFollowsTheManager)
{
    // Set before the panel is built, to show that the button takes its first state from the
    // manager.
    manager().setShowMappedRange (true);
    makePanel (false);
    auto& button = *panel->mappedRangeButton;
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (button.getButtonText(), "ON");

    button.triggerClick();
    flush();
    EXPECT_FALSE (manager().isShowingMappedRange());
    EXPECT_EQ (button.getButtonText(), "OFF");

    manager().setShowMappedRange (true);
    // No flush() comes before this: the manager's change reaches the button during the call.
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (button.getButtonText(), "ON");
}

TEST_F (SettingsPanelTest, TheLibraryLocationIsChosenAsAnExistingFolderAndShownOnceMoved)
{
    makePanel (false);
    auto& library = manager().getLibraryManager();
    EXPECT_EQ (panel->libraryPathBox->getText(), library.getSampleLibraryFolder().getFullPathName());
    EXPECT_TRUE (panel->libraryPathBox->isReadOnly());

    panel->chooseLibraryButton->triggerClick();
    flush();
    // The launcher recorded the request, so no dialog opens and the test supplies the answer.
    ASSERT_EQ (choosers.size(), 1u);
    EXPECT_EQ (choosers[0].title, "Set library location..");
    EXPECT_EQ (choosers[0].initialFileOrDirectory, library.getSampleLibraryFolder());
    EXPECT_TRUE ((choosers[0].flags & juce::FileBrowserComponent::canSelectDirectories) != 0);

    // Cancelled: nothing. No existing local folder: popup 18 with no text, no change.
    answers[0] ({});
    // An empty result is how a cancelled chooser answers.
    EXPECT_EQ (popups().getNewestPopup(), nullptr);
    const auto before = library.getSampleLibraryFolder();
    answers[0] (juce::URL (before.getChildFile ("not there")));
    ASSERT_NE (popups().getNewestPopup(), nullptr);
    EXPECT_EQ (popups().getNewestPopup()->getType(), QBPopupType::libraryFolderInvalid);
    // The refused folder leaves the location alone, and the error is all the user gets.
    EXPECT_EQ (library.getSampleLibraryFolder(), before);
    closeAllPopups();

    // An existing folder: the library asks whether to move there.
    const auto target = juce::File::createTempFile ("library");
    // createTempFile() just returns an unused name, so the folder has to be created.
    ASSERT_TRUE (target.createDirectory().wasOk());
    answers[0] (juce::URL (target));
    ASSERT_NE (popups().getNewestPopup(), nullptr);
    EXPECT_EQ (popups().getNewestPopup()->getType(), QBPopupType::confirmLibraryTransfer);
    // Closed without a "Yes", so no transfer starts and the library stays where it is.
    closeAllPopups();

    // Once a transfer has moved the library, the box shows the new path.
    library.onLibraryPathChanged();
    // The callback was called by hand above; the next test reaches it through a real transfer.
    EXPECT_EQ (panel->libraryPathBox->getText(), library.getSampleLibraryFolder().getFullPathName());

    // The library outlives the panel, so a callback left in it would call into a destroyed object.
    panel.reset();
    EXPECT_FALSE ((bool) library.onLibraryPathChanged) << "the panel leaves no callback behind";
    target.deleteRecursively();
}

TEST_F (SettingsPanelTest, TheResetButtonProposesTheDefaultFolderAndTheTransferMovesTheSamples)
{
    auto& library = manager().getLibraryManager();
    const auto defaultFolder = library.getDefaultSampleLibraryFolder();
    const auto elsewhere = juce::File::createTempFile ("moved");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());

    // The library starts elsewhere, holding one sample.
    ASSERT_TRUE (elsewhere.getChildFile ("Imported Samples/x/one.wav").create().wasOk());
    makePanel (false);
    // This just asks the question. The transfer starts with the "Yes" below.
    library.setLibraryPath (juce::File (elsewhere));
    ASSERT_NE (popups().getNewestPopup(), nullptr);
    ASSERT_TRUE (popups().pressButton (*popups().getNewestPopup(), QBPopupController::resultYes));

    // The transfer ends some time after the answer. The loop keeps messages running for up to 2000
    // x 5 milliseconds, about 10 seconds, and stops as soon as the folder has changed.
    for (int i = 0; i < 2000 && library.getSampleLibraryFolder() != elsewhere; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    // Ends the test if the wait ran out, since a reset proves nothing unless the library has first
    // left its default folder.
    ASSERT_EQ (library.getSampleLibraryFolder(), elsewhere);
    EXPECT_EQ (panel->libraryPathBox->getText(), elsewhere.getFullPathName());

    // Goes through the same question and the same wait as a folder the user picked.
    panel->resetLibraryButton->triggerClick();
    flush();
    ASSERT_NE (popups().getNewestPopup(), nullptr);
    EXPECT_EQ (popups().getNewestPopup()->getType(), QBPopupType::confirmLibraryTransfer);
    ASSERT_TRUE (popups().pressButton (*popups().getNewestPopup(), QBPopupController::resultYes));

    for (int i = 0; i < 2000 && library.getSampleLibraryFolder() != defaultFolder; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    EXPECT_EQ (library.getSampleLibraryFolder(), defaultFolder);
    EXPECT_EQ (panel->libraryPathBox->getText(), defaultFolder.getFullPathName());
    // The sample was created in the other folder alone, so finding it here shows that the transfer
    // carried the files along and not just the path.
    EXPECT_TRUE (defaultFolder.getChildFile ("Imported Samples/x/one.wav").existsAsFile());
    // Removes just the sample folder this test added; the default folder itself stays, while the
    // temporary one goes completely.
    defaultFolder.getChildFile ("Imported Samples/x").deleteRecursively();
    elsewhere.deleteRecursively();
}

} // namespace
