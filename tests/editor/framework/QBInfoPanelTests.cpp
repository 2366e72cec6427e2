/*
 * Checks the info panel's geometry, its clicks and its painted picture at a fixed size of 1014 by
 * 410. The fixture swaps the panel's launcher for one that notes the address and counts the calls
 * of onClick, so a test can tell a click that opens a page from one that closes the panel. The
 * picture test samples single pixels of a snapshot, so its coordinates hold for that size alone.
 */
#include "WidgetTestSupport.h"

#include "editor/framework/QBInfoPanel.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

class QBInfoPanelTest : public ::testing::Test
{
protected:
    QBInfoPanelTest()
    {
        panel.setBounds (0, 0, 1014, 410);
        panel.setVisible (true);
        panel.setLauncher ([this] (const juce::URL& url) { launched.add (url.toString (false)); });
        panel.onClick = [this] { ++closes; };
    }

    // Declared first, so JUCE is up before the images and the panel are built and is shut down
    // after they are gone.
    juce::ScopedJuceInitialiser_GUI juce;
    std::shared_ptr<QBImages> images = QBImages::getOrCreate();
    QBInfoPanel panel;
    juce::StringArray launched;
    int closes = 0;
};

TEST_F (QBInfoPanelTest, SixLinksInColumnsTheFirstOneNarrower)
{
    const juce::StringArray labels { "Manual", "Videos", "Support", "Website", "Forum", "Join Us" };

    // Columns of (1014 - 2 x 30.42) / 6 = 158.86 from x = 30.42; insets 20.28 (first) and 2.028.
    const auto column = (1014.0f - 2.0f * 30.42f) / 6.0f;

    for (int i = 0; i < QBInfoPanel::numLinks; ++i)
    {
        SCOPED_TRACE (i);
        const auto& link = *panel.links[(size_t) i];
        EXPECT_EQ (link.getLabel(), labels[i]);
        EXPECT_EQ (link.getURL().toString (false), QBInfoPanel::projectPage);
        EXPECT_TRUE (link.isVisible());

        const auto inset = i == 0 ? 20.28f : 2.028f;
        // Link 0 starts at 30.42 + 20.28 = 50.70 and is 158.86 - 40.56 = 118.30 wide; link 1
        // starts at 191.31 and is 154.80 wide.
        const auto expected = juce::Rectangle<float> (30.42f + (float) i * column + inset, 113.0f, column - 2.0f * inset, 155.0f);
        EXPECT_NEAR (link.getX(), expected.getX(), 1.0f);
        EXPECT_NEAR (link.getWidth(), expected.getWidth(), 1.0f);
        EXPECT_EQ (link.getY(), 113);            // round (410 x 27.5 %)
        EXPECT_EQ (link.getHeight(), 155);       // round (410 - 2 x 31.12 % of 410)
    }

    EXPECT_LT (panel.links[0]->getWidth(), panel.links[1]->getWidth() - 30);
    EXPECT_TRUE (QBInfoPanel::projectPage.startsWith ("https://"));
}

TEST_F (QBInfoPanelTest, ALinkOpensItsPageAndKeepsThePanelWhileAClickBetweenLinksClosesIt)
{
    click (*panel.links[4], leftButton);
    EXPECT_EQ (launched, juce::StringArray { QBInfoPanel::projectPage });
    EXPECT_EQ (closes, 0);

    click (panel, leftButton);
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (launched.size(), 1);

    // The panel's own area between two links is the panel, not a link.
    const auto gap = (panel.links[0]->getRight() + panel.links[1]->getX()) / 2;
    // The gap runs from about 169 to 191, so its middle lies near 180; getComponentAt returns the
    // panel itself when no child is hit there.
    EXPECT_EQ (panel.getComponentAt (gap, panel.links[0]->getBounds().getCentreY()), &panel);
}

TEST_F (QBInfoPanelTest, TheTitleNamesTheProductAndItsVersion)
{
    // The version text brings its own leading space.
    EXPECT_EQ ("Brindlex" + QBInfoPanel::getVersionText(), "Brindlex VERSION 1.2.1");
    EXPECT_FALSE (QBInfoPanel::reverbCreditText.containsIgnoreCase ("licen"));

    const auto image = snapshot (panel);
    EXPECT_EQ (image.getPixelAt (500, 280), juce::Colour (0xff373645)) << "the panel colour between the links and the credit";
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corners";

    // The title row holds white (the version) and quiet (the name) text, centred.
    const juce::Rectangle<int> titleRow (0, 18, 1014, 20);
    // The row starts at x 0, so x in the clipped picture equals x in the panel, and 507 is half of
    // 1014.
    const auto text = boundsOf (image.getClippedImage (titleRow), [] (juce::Colour c) { return c.getBrightness() > 0.55f; });
    EXPECT_FALSE (text.isEmpty());
    EXPECT_NEAR (text.getCentreX(), 507, 4);

    // A divider at 18.7 % of the width, from 27.2 % of the height.
    EXPECT_EQ (image.getPixelAt (189, 150).getAlpha(), 255);
    EXPECT_NE (image.getPixelAt (189, 150), juce::Colour (0xff373645));
}
} // namespace
