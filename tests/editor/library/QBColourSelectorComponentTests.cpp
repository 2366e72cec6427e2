/*
 * Sets up seven colour rows, one for each pack colour index from 0 to 6, and checks typing,
 * resetting, layout and picking. A colour enters a row through its hex field, its reset button,
 * setCurrentColour() or a picker in a call-out box, and what the row reports is gathered in one
 * list with the row's number. Typing and closing a box finish on the message loop, so the tests
 * run it before they check. The library keeps a single picker index and opening colour for all
 * rows, and Cancel depends on these.
 */
#include "LibraryPageTestSupport.h"
#include "../framework/WidgetTestSupport.h"

#include "editor/library/QBColourPicker.h"
#include "editor/library/QBColourSelectorComponent.h"
#include "support/HeadlessWindow.h"

#include <optional>

namespace
{
using namespace librarypage;

class QBColourSelectorComponentTest : public LibraryPageTest
{
protected:
    QBColourSelectorComponentTest()
    {
        for (juce::uint8 i = 0; i < 7; ++i)
        {
            auto row = std::make_unique<QBColourSelectorComponent> (manager(), i, "Row " + juce::String (i));
            row->setBounds (0, 40 * i, 400, 30);
            // Set before any picker opens, so that the call-out box gets the test's window as its
            // parent.
            row->callOutParent = &window;
            // The row number is captured by value, as the loop variable is gone by the time a row
            // reports.
            row->onColourChange = [this, i] (juce::Colour c) { reports.push_back ({ i, c }); };
            window.addAndMakeVisible (*row);
            rows.push_back (std::move (row));
        }
    }

    ~QBColourSelectorComponentTest() override
    {
        // The rows go first, as their callbacks write to this fixture. The loop then delivers what
        // they posted while the window and the processor still exist.
        rows.clear();
        runPostedCalls();
    }

    /** Types into a row's hex field as a user would: through its filter and length limit. */
    void type (QBColourSelectorComponent& row, const juce::String& text)
    {
        // Emptied silently, so that old digits neither use up the length limit nor cause a report.
        // The text then goes in by insertTextAtCaret(), because setText() doesn't pass through the
        // input filter.
        row.hexEditor.setText ({}, false);
        row.hexEditor.insertTextAtCaret (text);
        runPostedCalls();
    }

    void runUntilClosed (QBColourSelectorComponent& row)
    {
        // Bounded, so that a box that never closes shows up as a failed check and not as a hang.
        for (int i = 0; i < 20 && row.getOpenPicker() != nullptr; ++i)
            runPostedCalls();
    }

    /** A colour picked in the selector, as a drag in its colour space reports it. */
    static void pick (QBColourPicker& picker, juce::Colour colour)
    {
        // The silent set followed by one synchronous message makes each pick exactly one change,
        // heard before this returns.
        picker.selector.setCurrentColour (colour, juce::dontSendNotification);
        picker.selector.sendSynchronousChangeMessage();
    }

    struct Report { int row; juce::Colour colour; bool operator== (const Report& o) const { return row == o.row && colour == o.colour; } };

    HeadlessWindow window { 600, 400 };
    std::vector<std::unique_ptr<QBColourSelectorComponent>> rows;
    std::vector<Report> reports;
};

TEST_F (QBColourSelectorComponentTest, SixHexDigitsSetAndReportTheColourFewerDoNot)
{
    auto& row = *rows[2];
    type (row, "00ff00");
    EXPECT_EQ (row.getCurrentColour(), juce::Colour (0xff00ff00));
    EXPECT_EQ (reports, (std::vector<Report> { { 2, juce::Colour (0xff00ff00) } }));

    reports.clear();
    type (row, "12345");
    EXPECT_TRUE (reports.empty());
    EXPECT_EQ (row.getCurrentColour(), juce::Colour (0xff00ff00));

    // Only hex digits get in, six at most; upper case is read and written back in lower case.
    type (row, "ABzz12CD99");
    // The two z's are filtered out, leaving "AB12CD99". The limit then cuts it to "AB12CD", and
    // the row writes its colour back in lower case.
    EXPECT_EQ (row.hexEditor.getText(), "ab12cd");
    EXPECT_EQ (row.getCurrentColour(), juce::Colour (0xffab12cd));

    // Escape keeps a complete entry and rewrites a short one; Return always rewrites.
    row.hexEditor.onEscapeKey();
    EXPECT_EQ (row.hexEditor.getText(), "ab12cd");
    type (row, "12");
    // Two digits set no colour, so the row still holds ab12cd and rewrites the field from that.
    row.hexEditor.onEscapeKey();
    EXPECT_EQ (row.hexEditor.getText(), "ab12cd");
    type (row, "1");
    row.hexEditor.onReturnKey();
    EXPECT_EQ (row.hexEditor.getText(), "ab12cd");
}

TEST_F (QBColourSelectorComponentTest, TheTextIsLowerCaseWithoutAlphaAndShownWithoutReporting)
{
    const std::pair<juce::uint32, const char*> cases[] { { 0xffff6370, "ff6370" }, { 0x80000a0b, "000a0b" }, { 0xffABCDEF, "abcdef" } };

    for (const auto& [argb, text] : cases)
    {
        // The second case shows both rules: its alpha of 0x80 isn't written, and the leading zeros
        // are kept so that the text always has six digits.
        rows[0]->setCurrentColour (juce::Colour (argb), false);
        EXPECT_EQ (rows[0]->hexEditor.getText(), text);
    }

    EXPECT_TRUE (reports.empty());
    rows[0]->setCurrentColour (juce::Colour (0xff123456), true);
    EXPECT_EQ (reports.size(), 1u);
}

TEST_F (QBColourSelectorComponentTest, ResetRestoresEachRowsDefault)
{
    const juce::uint32 defaults[] { 0xffff6370, 0xffffb46b, 0xff70cf97, 0xff6561fc, 0xff434153, 0xff32313e, 0xff25252f };

    for (int i = 0; i < 7; ++i)
    {
        reports.clear();
        // Black is none of the defaults, so each reset is a real change, and setting it silently
        // keeps it out of the reports.
        rows[(size_t) i]->setCurrentColour (juce::Colours::black, false);
        rows[(size_t) i]->resetButton.onClick();
        EXPECT_EQ (reports, (std::vector<Report> { { i, juce::Colour (defaults[i]) } })) << i;
    }

    // Index 7 is one past the last row and has no default.
    EXPECT_FALSE (QBColourSelectorComponent::getDefaultColour (7).has_value());
}

TEST_F (QBColourSelectorComponentTest, TheRowIsLaidOutAndPaintedAsItsParts)
{
    auto& row = *rows[4];
    row.setCurrentColour (juce::Colour (0xffff0000), false);

    // 400 x 30: swatch at int (48 %), reset the last int (18 %), hex field from int (22 %).
    EXPECT_EQ (row.swatchButton.getBounds(), juce::Rectangle<int> (192, 0, 30, 30));
    // The picker button is 8 taller than the row and centred on it, hence y = -4. Its right edge
    // at 202 overlaps the swatch, which starts at 192.
    EXPECT_EQ (row.pickerButton.getBounds(), juce::Rectangle<int> (164, -4, 38, 38));
    EXPECT_EQ (row.resetButton.getBounds(), juce::Rectangle<int> (328, 0, 72, 30));
    EXPECT_EQ (row.hexEditor.getBounds(), juce::Rectangle<int> (88, 0, 72, 30));

    const auto image = WidgetTest::snapshot (row);
    // This is the swatch's centre, 192 + 15, and lies right of the picker button's edge at 202.
    EXPECT_EQ (image.getPixelAt (207, 15), juce::Colour (0xffff0000)) << "the swatch";
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (0xff1c1c23));
}

//==============================================================================
TEST_F (QBColourSelectorComponentTest, CancelRestoresTheOpeningColourAndOkKeepsThePickedOne)
{
    auto& row = *rows[4];
    // Cancel goes back to the library's pack colour and not to what the row showed, so the row is
    // given that colour first to make the two agree.
    row.setCurrentColour (library().getPackColour (4), false);
    const auto opening = row.getCurrentColour();

    for (const auto accept : { false, true })
    {
        reports.clear();
        row.pickerButton.onClick();
        auto* picker = row.getOpenPicker();
        ASSERT_NE (picker, nullptr);
        EXPECT_EQ (library().getColourPickerIndex(), 4);
        EXPECT_EQ (library().getColourPickerColour(), opening);
        EXPECT_EQ (picker->getWidth(), 180);
        EXPECT_EQ (picker->getHeight(), 240);

        // Every change in the picker reaches the row and its report, without alpha.
        pick (*picker, juce::Colour (0x80102030));
        pick (*picker, juce::Colour (0xff405060));
        EXPECT_EQ (row.getCurrentColour(), juce::Colour (0xff405060));
        EXPECT_EQ (reports.size(), 2u);
        // The first pick had an alpha of 0x80, so the alpha is gone before the report is made.
        EXPECT_EQ (reports.front().colour.getAlpha(), 255);

        (accept ? picker->okButton : picker->cancelButton).onClick();
        runUntilClosed (row);
        EXPECT_EQ (row.getOpenPicker(), nullptr) << "the box closes";
        EXPECT_EQ (row.getCurrentColour(), accept ? juce::Colour (0xff405060) : opening) << accept;

        row.setCurrentColour (opening, false);
    }
}

TEST_F (QBColourSelectorComponentTest, OnlyTheRowWhosePickerOpenedLastIsRestored)
{
    auto& a = *rows[1];
    auto& b = *rows[5];
    a.setCurrentColour (juce::Colour (0xff111111), false);
    b.setCurrentColour (juce::Colour (0xff222222), false);

    // A's picker changes A, then a click outside closes it without a word.
    a.swatchButton.onClick();
    pick (*a.getOpenPicker(), juce::Colour (0xffaa0000));
    // Dismissing the box runs neither button, so nothing restores A's colour.
    a.getOpenPicker()->findParentComponentOfClass<juce::CallOutBox>()->dismiss();
    runUntilClosed (a);
    ASSERT_EQ (a.getOpenPicker(), nullptr);

    // Opening B's picker replaces the index and colour the library kept for A, so the Cancel below
    // can only restore B.
    b.swatchButton.onClick();
    pick (*b.getOpenPicker(), juce::Colour (0xff00bb00));
    b.getOpenPicker()->cancelButton.onClick();
    runUntilClosed (b);

    EXPECT_EQ (a.getCurrentColour(), juce::Colour (0xffaa0000)) << "A keeps its last picked colour";
    // B showed 0xff222222 before its picker opened, yet it gets the pack colour, since that is
    // what the library recorded on opening.
    EXPECT_EQ (b.getCurrentColour(), library().getPackColour (5)) << "B gets the colour its picker opened on";
}

TEST_F (QBColourSelectorComponentTest, ThePickerStartsOnTheDefaultButtonColourNotTheRows)
{
    // A colour unlike the default button colour, so that the check below can tell which of them
    // the picker starts on.
    rows[0]->setCurrentColour (juce::Colour (0xff123456), false);
    rows[0]->pickerButton.onClick();
    auto* picker = rows[0]->getOpenPicker();
    ASSERT_NE (picker, nullptr);

    const auto expected = juce::LookAndFeel_V4().findColour (juce::TextButton::buttonColourId).withAlpha ((juce::uint8) 255);
    EXPECT_EQ (picker->selector.getCurrentColour(), expected);

    // 180 x 240: the selector takes 90 %, "OK" the left half below it.
    EXPECT_EQ (picker->selector.getBounds(), juce::Rectangle<int> (0, 0, 180, 216));
    EXPECT_EQ (picker->okButton.getBounds(), juce::Rectangle<int> (0, 216, 90, 24));
    EXPECT_EQ (picker->cancelButton.getBounds(), juce::Rectangle<int> (90, 216, 90, 24));
}

TEST_F (QBColourSelectorComponentTest, ARowThatGoesWithItsPickerOpenLeavesNothingBehind)
{
    rows[3]->pickerButton.onClick();
    // Taken before the row is deleted, as the picker can't be asked for afterwards. A SafePointer
    // turns null when its component is deleted, which is how the test sees the box close.
    juce::Component::SafePointer<QBColourPicker> picker (rows[3]->getOpenPicker());
    ASSERT_NE (picker, nullptr);

    rows[3].reset();
    for (int i = 0; i < 20 && picker != nullptr; ++i)
        runPostedCalls();

    EXPECT_EQ (picker, nullptr) << "its call-out box closes";
}
} // namespace
