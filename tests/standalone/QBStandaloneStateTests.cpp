/*
 * Covers the state document on its own, without a holder or a device: writing it, reading it back,
 * and surviving damaged input. A state goes through toXml and writeTo to disk and returns through
 * readFrom, which gives no value when the document cannot be used at all and default values for
 * single fields that cannot. Every test works in a temporary folder of its own. The last test
 * covers the choice of MIDI inputs to save, which needs no file.
 */
#include "standalone/QBStandaloneState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace
{

class QBStandaloneStateTests : public ::testing::Test
{
protected:
    void SetUp() override       { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override    { folder.deleteRecursively(); }

    juce::File fileIn (const juce::String& name) const  { return folder.getChildFile (name); }

    // An unused name is picked, so the recursive delete in TearDown cannot hit a folder that was
    // there before the test.
    const juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                  .getNonexistentChildFile ("brindlex-state", {}, false);
};

// Builds a new state on each call, which also lets a test compare a result with a second, equal
// state. No field holds its default, so a value lost on the way to disk or back shows up.
QBStandaloneState makeState()
{
    QBStandaloneState state;
    state.editorWidth = 1280;
    state.editorHeight = 960;
    state.audioDevice = "system";
    // This tag is not the one that reaches the file. The element is written as "Midi", with its
    // attributes and children kept.
    state.midi = std::make_unique<juce::XmlElement> ("MidiManager");
    state.midi->setAttribute ("input-channel", 7);
    state.midi->createNewChildElement ("Outputs")->setAttribute ("output-arp", 2);
    state.midiInputs = { "hw:1,0,0", "hw:2,0,0" };
    return state;
}

TEST_F (QBStandaloneStateTests, WritesTheDocumentTheNextStartReads)
{
    // Neither of the two folders exists yet, so writing has to create them.
    const auto file = fileIn ("nested/folder/state.kvx");
    ASSERT_TRUE (makeState().writeTo (file));

    const auto xml = juce::XmlDocument::parse (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Quillbright.Brindlex_State");
    EXPECT_EQ (xml->getAttributeName (0), "pv");
    EXPECT_EQ (xml->getStringAttribute ("pv"), "1.2.1");
    EXPECT_EQ (xml->getStringAttribute ("e-width"), "1280");
    EXPECT_EQ (xml->getStringAttribute ("e-height"), "960");

    const auto* settings = xml->getChildByName ("Settings");
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getStringAttribute ("audio-device"), "system");
    ASSERT_EQ (settings->getNumChildElements(), 2);
    EXPECT_EQ (settings->getChildElement (0)->getTagName(), "Midi");
    EXPECT_EQ (settings->getChildElement (0)->getIntAttribute ("input-channel"), 7);
    EXPECT_NE (settings->getChildElement (0)->getChildByName ("Outputs"), nullptr);

    const auto* inputs = settings->getChildElement (1);
    EXPECT_EQ (inputs->getTagName(), "MIDI-Inputs");
    ASSERT_EQ (inputs->getNumChildElements(), 2);
    EXPECT_EQ (inputs->getChildElement (0)->getTagName(), "I");
    EXPECT_EQ (inputs->getChildElement (1)->getAllSubText(), "hw:2,0,0");

    // The checks above fix the layout on disk, and these read the same file back. An error made
    // equally in writing and reading would pass the round trip but not the checks on the XML.
    const auto read = QBStandaloneState::readFrom (file);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->editorWidth, 1280);
    EXPECT_EQ (read->editorHeight, 960);
    EXPECT_TRUE (read->hasSettings);
    EXPECT_EQ (read->audioDevice, "system");
    ASSERT_NE (read->midi, nullptr);
    EXPECT_EQ (read->midi->getIntAttribute ("input-channel"), 7);
    EXPECT_EQ (read->midiInputs, makeState().midiInputs);
}

TEST_F (QBStandaloneStateTests, NoOpenDeviceIsWrittenAsTheDefaultDevice)
{
    auto state = makeState();
    // An empty name stands for no open device. The file gets the marker "DeviceDefault" in its
    // place, not an empty attribute.
    state.audioDevice = {};
    const auto xml = state.toXml();

    EXPECT_EQ (xml->getChildByName ("Settings")->getStringAttribute ("audio-device"), "DeviceDefault");
}

TEST_F (QBStandaloneStateTests, ReplacingAFileLeavesNoTemporaryFileBehind)
{
    const auto file = fileIn ("state.kvx");
    ASSERT_TRUE (file.replaceWithText ("old"));

    ASSERT_TRUE (makeState().writeTo (file));

    EXPECT_TRUE (file.loadFileAsString().contains ("Quillbright.Brindlex_State"));
    // Files and folders are both counted, so a temporary file left beside the target would make
    // this 2.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (QBStandaloneStateTests, AWriteThatCannotReplaceTheTargetReportsFailureAndKeepsIt)
{
    const auto target = fileIn ("state.kvx");
    // Creating the child also creates "state.kvx" as its parent folder. A folder with something in
    // it cannot be replaced by a file, so the write fails in its last step.
    ASSERT_TRUE (target.getChildFile ("keep").create());   // a folder where the file should be

    EXPECT_FALSE (makeState().writeTo (target));
    EXPECT_TRUE (target.getChildFile ("keep").existsAsFile());
    // The failed write has to remove its temporary file too. The count does not descend into the
    // target folder, so the target is the single entry.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// One document and the state expected from it. When restores is false there is no state, and the
// fields after it are not compared.
struct ReadCase
{
    const char* name;
    const char* document;
    bool restores;
    int width, height;
    bool hasSettings;
    const char* device;
    bool hasMidi;
    juce::StringArray inputs;
};

TEST_F (QBStandaloneStateTests, ReadsWhatItCanAndFallsBackForTheRest)
{
    // Width and height are judged separately. "900px" reads as 900, while "tall" has no leading
    // digits, gives 0 and falls back to 768. A width of 2000000 falls back to 1024 and leaves the
    // height at 700. Text is gathered through nested tags, so hw:<b>2</b> becomes "hw:2". The
    // literal with \xff is split in two because the digits after it would otherwise join the
    // escape.
    const ReadCase cases[] {
        { "empty file", "", false, 0, 0, false, "", false, {} },
        { "cut short", "<Quillbright.Brindlex_State e-width=\"800", false, 0, 0, false, "", false, {} },
        { "not XML", "state: 800x600", false, 0, 0, false, "", false, {} },
        { "not UTF-8", "<Quillbright.Brindlex_State e-width=\"8\xff" "00\" e-height=\"600\"/>", false, 0, 0, false, "", false, {} },
        { "another product's root", "<Quillbright.Other_State e-width=\"800\" e-height=\"600\"><Settings audio-device=\"x\"/></Quillbright.Other_State>",
          false, 0, 0, false, "", false, {} },
        { "size only", "<Quillbright.Brindlex_State e-width=\"800\" e-height=\"600\"/>",
          true, 800, 600, false, "", false, {} },
        { "no size", "<Quillbright.Brindlex_State><Settings/></Quillbright.Brindlex_State>",
          true, 1024, 768, true, "", false, {} },
        { "non-positive size", "<Quillbright.Brindlex_State e-width=\"0\" e-height=\"-20\"/>",
          true, 1024, 768, false, "", false, {} },
        { "leading digits count", "<Quillbright.Brindlex_State e-width=\"900px\" e-height=\"tall\"/>",
          true, 900, 768, false, "", false, {} },
        { "no screen is that large", "<Quillbright.Brindlex_State e-width=\"2000000\" e-height=\"700\"/>",
          true, 1024, 700, false, "", false, {} },
        { "first Settings counts", "<Quillbright.Brindlex_State><Settings audio-device=\"a\"/><Settings audio-device=\"b\"/></Quillbright.Brindlex_State>",
          true, 1024, 768, true, "a", false, {} },
        { "any tag under MIDI-Inputs", "<Quillbright.Brindlex_State><Settings audio-device=\"system\"><Midi input-channel=\"2\"/>"
                                       "<MIDI-Inputs><I>hw:1</I><X>hw:<b>2</b></X></MIDI-Inputs></Settings></Quillbright.Brindlex_State>",
          true, 1024, 768, true, "system", true, { "hw:1", "hw:2" } },
    };

    const auto file = fileIn ("state.kvx");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (file.replaceWithData (c.document, std::strlen (c.document)));   // the bytes as written

        const auto state = QBStandaloneState::readFrom (file);
        ASSERT_EQ (state.has_value(), c.restores);

        // There is no state to look into here, and dereferencing the empty optional would be
        // undefined.
        if (! c.restores)
            continue;

        EXPECT_EQ (state->editorWidth, c.width);
        EXPECT_EQ (state->editorHeight, c.height);
        EXPECT_EQ (state->hasSettings, c.hasSettings);
        EXPECT_EQ (state->audioDevice, c.device);
        EXPECT_EQ (state->midi != nullptr, c.hasMidi);
        EXPECT_EQ (state->midiInputs, c.inputs);
    }

    EXPECT_FALSE (QBStandaloneState::readFrom (fileIn ("missing.kvx")).has_value());

    // 2 << 20 is 2097152, so the file exceeds two million bytes. Spaces before the closing of a
    // tag are valid XML, which leaves the size as the reason for the refusal.
    const auto padding = juce::String::repeatedString (" ", 2 << 20);
    ASSERT_TRUE (file.replaceWithText ("<Quillbright.Brindlex_State e-width=\"800\"" + padding + "/>"));
    EXPECT_FALSE (QBStandaloneState::readFrom (file).has_value()) << "far too large for a state file";
}

// Feeds systematically broken versions of a valid document to readFrom. Either outcome is
// accepted, a refusal or a state, but a state must carry a size that a window can have.
TEST_F (QBStandaloneStateTests, DamagedFilesNeverAskForAnImpossibleWindow)
{
    const auto whole = makeState().toXml()->toString();
    const auto bytes = whole.toStdString();
    const auto file = fileIn ("state.kvx");

    const auto check = [&file] (const std::string& content)
    {
        file.replaceWithData (content.data(), content.size());

        // A refused document passes without further checks, since the caller then has no size to
        // apply.
        if (const auto state = QBStandaloneState::readFrom (file))
        {
            EXPECT_GT (state->editorWidth, 0);
            EXPECT_GT (state->editorHeight, 0);
        }
    };

    // Runs from the empty file to the complete document, both included, so a document of n bytes
    // gives n + 1 cases.
    for (size_t length = 0; length <= bytes.size(); ++length)
        check (bytes.substr (0, length));

    for (size_t i = 0; i < bytes.size(); ++i)
    {
        auto flipped = bytes;
        // Flips the top bit of a single byte. The document is plain ASCII, so the byte leaves that
        // range: '1' turns from 0x31 into 0xB1, which is not valid UTF-8 by itself.
        flipped[i] = (char) (flipped[i] ^ 0x80);
        check (flipped);
    }
}

TEST_F (QBStandaloneStateTests, OnlyListedEnabledInputsAreKeptInTheSystemsOrder)
{
    const juce::Array<juce::MidiDeviceInfo> listed { juce::MidiDeviceInfo ("Keys", "hw:1"),
                                                     juce::MidiDeviceInfo ("Pads", "hw:2"),
                                                     juce::MidiDeviceInfo ("Drums", "hw:3") };

    const struct
    {
        juce::StringArray enabled;
        // The listed devices set the order and the enabled set merely filters them: { hw:3, hw:1 }
        // comes out as { hw:1, hw:3 }. An identifier that is enabled but not listed, such as
        // "gone:9", is dropped.
        juce::StringArray expected;
    } cases[] {
        { {}, {} },
        { { "hw:3", "hw:1" }, { "hw:1", "hw:3" } },
        { { "hw:2", "gone:9" }, { "hw:2" } },
        { { "Keys" }, {} },   // names are not identifiers
    };

    for (const auto& c : cases)
    {
        // The function asks about each device through this callback, so the test can answer from a
        // plain list with no MIDI hardware.
        const auto kept = QBStandaloneState::enabledInputsInSystemOrder (
            listed, [&c] (const juce::String& identifier) { return c.enabled.contains (identifier); });

        EXPECT_EQ (kept, c.expected) << c.enabled.joinIntoString (",");
    }
}

} // namespace
