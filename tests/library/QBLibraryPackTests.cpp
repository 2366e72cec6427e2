/*
 * Checks how a pack's look, names and pictures travel to and from XML attributes. Most tests parse
 * a small element, load it into a QBLibraryPack together with an image folder, then inspect the
 * fields or save the pack into a new element. The picture tests first write real PNG files into a
 * scratch folder, because a picture binds only when its file is found there. Several tests load
 * into the same pack again, which shows what a later load resets and what it leaves alone.
 */
#include "library/QBLibraryPack.h"
#include "library/QBPackImageCache.h"

#include "core/qbr/ZipTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using ziptest::ScratchFolder;

// Gives the names in the element's own order, so a test can compare order and completeness as one
// joined string.
juce::StringArray attributeNames (const juce::XmlElement& element)
{
    juce::StringArray names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));

    return names;
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    // Malformed text gives null, and loadFromXml leaves the pack unchanged for null. A typo in a
    // test's XML therefore shows up as stale field values, not as a crash.
    return juce::parseXML (text);
}

void writePng (const juce::File& file, int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), juce::Colours::red);
    // The stream appends to an existing file and creates no parent folder, so callers pass a new
    // name in a folder that exists. A failed ASSERT below leaves this helper but not the calling
    // test.
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

//==============================================================================
TEST (QBLibraryPack, ANewPackSavesTheDefaultLookInAttributeOrder)
{
    QBLibraryPack pack;
    EXPECT_EQ (pack.author, juce::SystemStats::getLogonName());
    pack.name = "Drums";

    juce::XmlElement element ("Pack");
    element.setAttribute ("c1", "stale");   // replaced in place
    pack.saveToXml (element);

    // c1 was present before the save, so it keeps the first place and the other attributes are
    // appended behind it in save order.
    EXPECT_EQ (attributeNames (element).joinIntoString (" "),
               "c1 name author desc sfolder icon cover c0 c2 c3 c_gradtop c_gradbtm c_btnback panel_alpha");

    juce::XmlElement fresh ("Pack");
    pack.saveToXml (fresh);
    EXPECT_EQ (attributeNames (fresh).joinIntoString (" "),
               "name author desc sfolder icon cover c0 c1 c2 c3 c_gradtop c_gradbtm c_btnback panel_alpha");

    // The author is left out of this table because its value is the login name of the machine
    // running the test.
    const std::vector<std::pair<const char*, const char*>> values {
        { "name", "Drums" }, { "desc", "" }, { "sfolder", "" }, { "icon", "" }, { "cover", "" },
        { "c0", "ffff6370" }, { "c1", "ffffb46b" }, { "c2", "ff70cf97" }, { "c3", "ff6561fc" },
        { "c_gradtop", "ff434153" }, { "c_gradbtm", "ff32313e" }, { "c_btnback", "ff25252f" },
        { "panel_alpha", "1.0" },
    };

    for (const auto& [name, value] : values)
        EXPECT_EQ (fresh.getStringAttribute (name), juce::String (value)) << name;

    EXPECT_EQ (fresh.getNumChildElements(), 0);
}

TEST (QBLibraryPack, MissingAttributesReadAsTheirOwnDefaultsNotANewPacksLook)
{
    QBLibraryPack pack;
    pack.loadFromXml (parse ("<Pack name='Keys' c0='ff00ff00'/>").get(), {});

    EXPECT_EQ (pack.name, "Keys");
    EXPECT_EQ (pack.author, "");
    EXPECT_EQ (pack.sampleFolder, "Keys") << "no sfolder: the name";
    EXPECT_EQ (pack.layerColours[0], 0xFF00FF00u);
    EXPECT_EQ (pack.layerColours[2], 0x00000000u);
    EXPECT_EQ (pack.gradientTop, 0u);
    EXPECT_EQ (pack.buttonBackground, 0u);
    EXPECT_EQ (pack.panelAlpha, 0.0f);

    // An absent sfolder falls back to the name, but one that is present and empty is taken
    // literally. The two cases must stay distinct when the reading code changes.
    pack.loadFromXml (parse ("<Pack name='Keys' sfolder='' panel_alpha='0.5'/>").get(), {});
    EXPECT_EQ (pack.sampleFolder, "") << "an empty sfolder stays empty";
    EXPECT_EQ (pack.panelAlpha, 0.5f);

    pack.loadFromXml (nullptr, {});
    EXPECT_EQ (pack.name, "Keys");
}

TEST (QBLibraryPack, ColoursReadEveryHexDigitAndRoundTripAnyValue)
{
    // Characters that are not hex digits are skipped, so the dashes and the hash sign do not end
    // the number. Nine digits overflow 32 bits: the leading 1 of "1ffffffff" drops out and
    // ffffffff remains.
    const std::vector<std::pair<const char*, juce::uint32>> reads {
        { "ff00ff00", 0xFF00FF00 }, { "FF00FF00", 0xFF00FF00 }, { "ff-00-ff-00", 0xFF00FF00 },
        { "0", 0 }, { "", 0 }, { "xyz", 0 }, { "123456", 0x00123456 },
        { "1ffffffff", 0xFFFFFFFF },    // only the last eight digits count
        { "#ff102030", 0xFF102030 },
    };

    for (const auto& [text, value] : reads)
        EXPECT_EQ (QBLibraryPack::colourFromText (text), value) << text;

    for (const auto value : { 0x00123456u, 0u, 0xFFFF6370u, 0x80000000u, 0x0000000Fu })
    {
        const auto text = QBLibraryPack::colourToText (value);
        EXPECT_EQ (QBLibraryPack::colourFromText (text), value) << text;
        EXPECT_EQ (text, text.toLowerCase());
        // The text has no padding: 0x0000000F is written as "f", and only zero itself may begin
        // with "0".
        EXPECT_TRUE (value == 0 || ! text.startsWith ("0")) << text;
    }

    EXPECT_EQ (QBLibraryPack::colourToText (0x00123456), "123456");
    EXPECT_EQ (QBLibraryPack::colourToText (0), "0");
}

TEST (QBLibraryPack, PicturesBindOnlyToFilesInTheImageFolder)
{
    ScratchFolder scratch;
    const auto images = scratch.folder.getChildFile ("ImageCache");
    ASSERT_TRUE (images.createDirectory().wasOk());
    writePng (images.getChildFile ("icon.png"), 40, 20);
    writePng (images.getChildFile ("cover.png"), 8, 8);
    // This file really exists, so "../outside.png" below is refused for where it lies and not
    // because it is missing.
    writePng (scratch.folder.getChildFile ("outside.png"), 8, 8);

    QBLibraryPack pack;
    pack.loadFromXml (parse ("<Pack name='P' icon='icon.png' cover='cover.png'/>").get(), images);

    EXPECT_EQ (pack.icon.fileName, "icon.png");
    ASSERT_TRUE (pack.icon.loader != nullptr);
    // A request of 0 by 0 means no scaling. The next request, 100 by 50, has the same 2:1 shape as
    // the 40 by 20 file, so the result fills it exactly.
    EXPECT_EQ (pack.icon.loader (0, 0).getWidth(), 40) << "the file's own size";
    EXPECT_EQ (pack.icon.loader (100, 50).getBounds(), juce::Rectangle<int> (100, 50));
    EXPECT_EQ (pack.cover.fileName, "cover.png");
    EXPECT_EQ (pack.blurredCover.fileName, "cover.png");
    ASSERT_TRUE (pack.blurredCover.loader != nullptr);
    EXPECT_TRUE (pack.blurredCover.loader (16, 16).isValid());

    // Missing files, names that climb out and a folder's own name all leave the picture out,
    // and the next save writes an empty name.
    for (const auto* name : { "gone.png", "../outside.png", "", "." })
    {
        SCOPED_TRACE (name);
        auto element = parse ("<Pack name='P'/>");
        element->setAttribute ("icon", name);
        element->setAttribute ("cover", name);
        // The same pack is loaded in each round, and it enters the first one with pictures bound
        // above, so the load has to clear them.
        pack.loadFromXml (element.get(), images);

        EXPECT_TRUE (pack.icon.isEmpty());
        EXPECT_TRUE (pack.icon.loader == nullptr);
        EXPECT_TRUE (pack.cover.isEmpty());
        EXPECT_TRUE (pack.blurredCover.loader == nullptr);

        juce::XmlElement saved ("Pack");
        pack.saveToXml (saved);
        // The fallback "absent" tells an attribute saved as empty from one that was not saved.
        EXPECT_EQ (saved.getStringAttribute ("icon", "absent"), "");
        EXPECT_EQ (saved.getStringAttribute ("cover", "absent"), "");
    }
}

TEST (QBLibraryPack, WithoutAnImageFolderThePicturesStayAsTheyWere)
{
    ScratchFolder scratch;
    writePng (scratch.folder.getChildFile ("icon.png"), 4, 4);

    QBLibraryPack pack;
    pack.icon = QBPackImageCache::makeIcon (scratch.folder.getChildFile ("icon.png"));

    // Both an unset folder and a path that does not exist count as no image folder. The empty icon
    // name must then not clear the icon, and the cover name must not be taken over.
    for (const auto& folder : { juce::File(), scratch.folder.getChildFile ("missing") })
    {
        pack.loadFromXml (parse ("<Pack name='P' icon='' cover='other.png'/>").get(), folder);
        EXPECT_EQ (pack.icon.fileName, "icon.png");
        EXPECT_TRUE (pack.cover.isEmpty());
    }
}

} // namespace
