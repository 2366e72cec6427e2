#include "LibraryPageTestSupport.h"

#include "editor/library/QBSearchBox.h"

namespace
{
using namespace librarypage;

class QBSearchBoxTest : public LibraryPageTest
{
protected:
    /** Types text as the keyboard would, one keystroke at a time. */
    void type (QBSearchBox& box, const juce::String& text)
    {
        for (auto c : text)
        {
            box.editor->insertTextAtCaret (juce::String::charToString (c));
            runPostedCalls();
            typed.add (library().getPresetFilterWildcard());
        }
    }

    juce::StringArray typed;    // the wildcard after each keystroke
};

TEST_F (QBSearchBoxTest, EveryKeystrokeSetsTheSearchTextAndTheClearButtonShowsWhileThereIsText)
{
    QBSearchBox box (manager());
    box.setSize (204, 59);
    EXPECT_FALSE (box.clearButton->isVisible());

    type (box, "Pa/d");
    EXPECT_EQ (typed, (juce::StringArray { "P", "Pa", "Pa", "Pad" })) << "the name filter drops the slash";
    EXPECT_TRUE (box.clearButton->isVisible());

    box.clearButton->triggerClick();
    runPostedCalls();   // the click
    runPostedCalls();   // the text change it makes
    EXPECT_EQ (box.editor->getText(), "");
    EXPECT_EQ (library().getPresetFilterWildcard(), "");
    EXPECT_FALSE (box.clearButton->isVisible());
}

TEST_F (QBSearchBoxTest, StartsFromTheLibrarysSearchTextWithoutSettingIt)
{
    library().setPresetFilterWildcard ("bell");
    SlotRecorder recorder;
    library().addListener (&recorder);

    QBSearchBox box (manager());
    runPostedCalls();
    EXPECT_EQ (box.editor->getText(), "bell");
    EXPECT_TRUE (box.clearButton->isVisible());
    EXPECT_TRUE (recorder.take().empty());

    library().removeListener (&recorder);
}

TEST_F (QBSearchBoxTest, TheFieldSitsBetweenTheMagnifierAndTheClearButton)
{
    QBSearchBox box (manager());
    box.setSize (204, 59);

    EXPECT_EQ (box.clearButton->getBounds(), juce::Rectangle<int> (145, 0, 59, 59));
    // The text starts at int (0.45 x 59) + int (0.081 x 204), clear of the magnifier.
    EXPECT_EQ (box.editor->getBounds(), juce::Rectangle<int> (42, 0, 103, 59));
    EXPECT_EQ (box.editor->getLeftIndent(), 0);
    EXPECT_NEAR (box.editor->getFont().getHeight(), 59.0f * 0.31f, 0.5f);

    // The dark field inside the box, the box's own colour at its edge.
    const auto image = box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (2, 30), juce::Colour (0xff25252f));
    EXPECT_EQ (image.getPixelAt (100, 30), juce::Colour (0xff1d1d26));
    EXPECT_EQ (image.getPixelAt (100, 5), juce::Colour (0xff25252f));
}
} // namespace
