/*
 * Clicks a hyperlink button and paints it off screen to check what it opens and how it looks under
 * the mouse. The fixture replaces the button's launcher with one that records addresses, and
 * paints both hover states on demand so that their pixels can be compared.
 */
#include "WidgetTestSupport.h"

#include "editor/framework/QBHyperlinkButton.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

class QBHyperlinkButtonTest : public ::testing::Test
{
protected:
    QBHyperlinkButtonTest()
    {
        button.setSize (160, 200);
        button.setVisible (true);
        // Stands in for the real launcher, so a click adds to the list that the test reads.
        // Passing false leaves any query parameters out of the text.
        button.launch = [this] (const juce::URL& url) { launched.add (url.toString (false)); };
    }

    /** The button drawn with the mouse over it or not. */
    juce::Image draw (QBHyperlinkButton& b, bool highlighted)
    {
        // The hover state is passed straight to paintButton, so no real mouse is needed. The
        // namespace must be spelled out because this method hides the helper of the same name.
        return WidgetTest::draw (b.getWidth(), b.getHeight(), [&] (juce::Graphics& g) { b.paintButton (g, highlighted, false); });
    }

    juce::ScopedJuceInitialiser_GUI juce;
    // Declared before the button, whose initialisers look up pictures in the shared set; holding
    // it here keeps the set alive until the button is gone.
    std::shared_ptr<QBImages> images = QBImages::getOrCreate();
    QBHyperlinkButton button { "Forum", juce::URL ("https://example.org/forum"), QBImages::getDrawable ("info_forum"),
                               QBImages::getDrawable ("info_forum_hover") };
    juce::StringArray launched;
};

TEST_F (QBHyperlinkButtonTest, AClickOpensTheAddressThroughTheLauncher)
{
    click (button, leftButton);
    EXPECT_EQ (launched, juce::StringArray { "https://example.org/forum" });
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    QBHyperlinkButton empty { "None", juce::URL(), nullptr, nullptr };
    empty.setSize (100, 100);
    empty.setVisible (true);
    bool opened = false;
    empty.launch = [&opened] (const juce::URL&) { opened = true; };
    click (empty, leftButton);
    EXPECT_FALSE (opened) << "an empty address opens nothing";
    EXPECT_NO_THROW (draw (empty, true)) << "missing pictures are skipped";
}

TEST_F (QBHyperlinkButtonTest, HoveringSwapsThePictureAndHalvesTheCaptionsAlpha)
{
    EXPECT_EQ (button.getImageArea(), juce::Rectangle<float> (0.0f, 38.3f, 160.0f, 83.0f));
    EXPECT_EQ (button.getLabelArea(), juce::Rectangle<float> (0.0f, 158.68f, 160.0f, 40.0f));

    const auto normal = draw (button, false);
    const auto hovered = draw (button, true);
    // Rounding gives rows 38 to 120 for the picture and 159 to 198 for the caption, so the two
    // scans do not overlap.
    const auto imageArea = button.getImageArea().toNearestInt();
    const auto labelArea = button.getLabelArea().toNearestInt();

    int differing = 0;

    for (int y = imageArea.getY(); y < imageArea.getBottom(); ++y)
        for (int x = imageArea.getX(); x < imageArea.getRight(); ++x)
            differing += normal.getPixelAt (x, y) != hovered.getPixelAt (x, y) ? 1 : 0;

    EXPECT_GT (differing, 50) << "the hover picture";

    // Finds the strongest alpha in an area. Smoothed glyph edges are fainter than the text colour,
    // so the maximum stands for the caption's own alpha: 255 normally, and half of it, 127.5, when
    // hovered.
    const auto maxAlpha = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int alpha = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                alpha = juce::jmax (alpha, (int) image.getPixelAt (x, y).getAlpha());

        return alpha;
    };

    EXPECT_EQ (maxAlpha (normal, labelArea), 255);
    EXPECT_NEAR (maxAlpha (hovered, labelArea), 128, 1);
}
} // namespace
