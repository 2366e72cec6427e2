// The settings panel's font-size selector (QBFontSizeSelector): which button a stored extra font
// height lights, what a choice writes, and the new layout of the whole window.

#include "editor/framework/WidgetTestSupport.h"

#include "core/QBSettings.h"
#include "editor/framework/QBFonts.h"
#include "editor/library/QBFontSizeSelector.h"
#include "support/HeadlessWindow.h"

#include <gtest/gtest.h>

namespace
{
/** Counts its layouts. */
struct LayoutProbe : juce::Component
{
    void resized() override     { ++layouts; }
    int layouts = 0;
};

// The settings are one object for the whole process with a file behind it. The fixture notes the
// height and the file's text first and puts both back afterwards, so a test may change or delete
// either.
class FontSizeSelectorTest : public ::testing::Test
{
protected:
    FontSizeSelectorTest()
    {
        hadFile = record.settingsFile.existsAsFile();
        storedFile = record.settingsFile.loadFileAsString();
    }

    ~FontSizeSelectorTest() override
    {
        record.extraFontHeight = startingExtra;

        // A file that was not there before is deleted, so that later tests do not find one left
        // behind.
        if (hadFile)
            record.settingsFile.replaceWithText (storedFile);
        else
            record.settingsFile.deleteFile();
    }

    // Gives the first lit button, or -1 when none is lit.
    int litButton (QBFontSizeSelector& selector)
    {
        for (int i = 0; i < QBFontSizeSelector::numChoices; ++i)
            if (selector.getButton (i).getToggleState())
                return i;

        return -1;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::shared_ptr<QBImages> images = QBImages::getOrCreate();
    QBSettings& record = QBSettings::getInstance();
    const int startingExtra = record.extraFontHeight.load();
    bool hadFile = false;
    juce::String storedFile;
};

TEST_F (FontSizeSelectorTest, TheStoredExtraHeightLightsItsStepOrTheOneBelow)
{
    // The value is rounded down to a step of ten: 9 has not reached 10 and lights button 0, and 15
    // lights button 1.
    const std::pair<int, int> cases[] { { 0, 0 }, { 9, 0 }, { 10, 1 }, { 15, 1 }, { 20, 2 } };

    for (const auto& [extra, lit] : cases)
    {
        // Stored before the selector is built, because the test looks at what a new selector
        // shows.
        record.extraFontHeight = extra;
        QBFontSizeSelector selector;
        EXPECT_EQ (litButton (selector), lit) << extra;
    }

    QBFontSizeSelector selector;
    EXPECT_EQ (selector.getButton (0).getButtonText(), "DEFAULT");
    EXPECT_EQ (selector.getButton (1).getButtonText(), "+10%");
    EXPECT_EQ (selector.getButton (2).getButtonText(), "+20%");

    // Three thirds of 152 pixels, the last taking what is left.
    selector.setSize (152, 25);
    // A third of 152 is 50.67, rounded to 51. Two of those leave 152 - 102 = 50 for the last
    // button.
    EXPECT_EQ (selector.getButton (0).getBounds(), juce::Rectangle<int> (0, 0, 51, 25));
    EXPECT_EQ (selector.getButton (1).getBounds(), juce::Rectangle<int> (51, 0, 51, 25));
    EXPECT_EQ (selector.getButton (2).getBounds(), juce::Rectangle<int> (102, 0, 50, 25));
}

TEST_F (FontSizeSelectorTest, AChoiceIsWrittenOnceAndLaysTheWholeWindowOutAgainEachTime)
{
    record.extraFontHeight = 0;
    // With the old file gone, whatever is read back below was written by this choice.
    record.settingsFile.deleteFile();

    HeadlessWindow window (400, 200);
    juce::Component panel;
    // The probe is the selector's sibling and gets no bounds from the test, so a rise in its count
    // means that the new layout went beyond the selector itself.
    LayoutProbe nested;
    QBFontSizeSelector selector;
    window.addAndMakeVisible (panel);
    panel.addAndMakeVisible (nested);
    panel.addAndMakeVisible (selector);
    panel.setBounds (window.getLocalBounds());
    selector.setBounds (10, 10, 152, 25);
    const auto layoutsBefore = nested.layouts;
    const auto textBefore = selector.getButton (2).getTextFont().getHeight();

    selector.getButton (2).triggerClick();
    // triggerClick posts the click, so the message loop has to run before the result is there.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    EXPECT_EQ (record.extraFontHeight.load(), 20);
    // Read from disk into a separate record, which shows that the value was saved and not just
    // held in memory.
    EXPECT_EQ (QBSettings::loadFromFile (record.settingsFile).extraFontHeight.load(), 20);
    EXPECT_EQ (nested.layouts, layoutsBefore + 1);
    EXPECT_EQ (litButton (selector), 2);
    EXPECT_FLOAT_EQ (selector.getButton (2).getTextFont().getHeight(), textBefore * 1.2f);

    // The same choice again: nothing written, the window laid out all the same.
    record.settingsFile.deleteFile();
    selector.getButton (2).triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_FALSE (record.settingsFile.exists());
    EXPECT_EQ (nested.layouts, layoutsBefore + 2);
}

} // namespace
