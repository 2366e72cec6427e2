/*
 * Paints the info page behind a row of link buttons, all in proportion to its size. The
 * constructor turns the link table into child buttons, `resized` puts them in equal columns, and
 * `paintButton` draws the background, then the texts, then the logos and dividers; the children
 * are painted on top afterwards. The shared image set must exist before a panel is built, because
 * the link pictures are looked up at once.
 */
#include "editor/framework/QBInfoPanel.h"

#include "core/QBIdentifiers.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"

namespace
{
    struct Link { const char* label; const char* image; const char* hoverImage; };

    // Entry i becomes `links[i]`, so this order is the left-to-right order of the columns, and the
    // table needs an entry for each link.
    const Link linkTable[] {
        { "Manual", "info_manual", "info_manual_hover" },
        { "Videos", "info_youtube", "info_youtube_hover" },
        { "Support", "info_support", "info_support_hover" },
        { "Website", "info_website", "info_website_hover" },
        { "Forum", "info_forum", "info_forum_hover" },
        { "Join Us", "info_email", "info_email_hover" },
    };

    const juce::Colour panelColour { 0xff373645 }, lineColour { 0xff25252f }, quietTextColour { 0xff9395aa };
    constexpr float extraKerning = 0.1f;
    constexpr float cornerPercent = 0.5f, outlineThickness = 0.25f;

    // Link row: 3 % of the width on each side, six equal columns; the first link is inset more.
    constexpr float rowMarginPercent = 3.0f, firstLinkInsetPercent = 2.0f, linkInsetPercent = 0.2f;
    constexpr float linkTopPercent = 27.5f, linkMarginPercent = 31.12f;

    constexpr float dividerXPercent = 18.7f, dividerStepPercent = 15.65f, dividerTopPercent = 27.2f,
                    dividerHeightPercent = 39.13f, dividerWidth = 0.5f;

    float percent (float length, float p)      { return length * p / 100.0f; }
}

const juce::String QBInfoPanel::projectPage { "https://github.com/quillbright/brindlex" };

const juce::String QBInfoPanel::invitationText { "Want to learn how to make the most out of our software?" };

const juce::String QBInfoPanel::linksText {
    "Below you will find links to user manuals, video tutorials, guides, access to our support,\t\t\t\t\t\t  \r\n"
    "or you can connect with our team and other users to suggest new features on our community forum."
};

const juce::String QBInfoPanel::reverbCreditText {
    "Reverberation by Brindlex's own reverb engine, made for this instrument."
};

QBInfoPanel::QBInfoPanel()
    : juce::Button ({})
{
    // The corners outside the rounded outline are not painted, so what lies behind must be drawn
    // too.
    setOpaque (false);

    for (size_t i = 0; i < links.size(); ++i)
    {
        const auto& link = linkTable[i];
        // The buttons hold bare pointers into the shared set, which must outlive them. A name the
        // set lacks throws here; a null picture leaves the caption alone.
        links[i] = std::make_unique<QBHyperlinkButton> (link.label, juce::URL (projectPage), QBImages::getDrawable (link.image),
                                                        QBImages::getDrawable (link.hoverImage));
        addAndMakeVisible (*links[i]);
    }
}

QBInfoPanel::~QBInfoPanel() = default;

void QBInfoPanel::setLauncher (const QBHyperlinkButton::Launcher& launcher)
{
    for (auto& link : links)
        link->launch = launcher;
}

juce::String QBInfoPanel::getVersionText()
{
    // The leading space is the gap after the product name, which is drawn right before it.
    return " VERSION " + QBIds::programVersion;
}

void QBInfoPanel::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto rowX = percent (w, rowMarginPercent);
    const auto rowWidth = juce::jmax (0.0f, w - 2.0f * rowX);
    // For a width of 1000 the row starts at 30 and is 940 wide, so a column takes 156.67. Insets
    // count on both sides: the first link keeps 116.67 of it and the others 152.67, before
    // rounding.
    const auto columnWidth = rowWidth / (float) numLinks;
    const auto top = (float) juce::roundToInt (percent (h, linkTopPercent));
    // The margin counts twice: a height of 600 gives 600 - 2 * 186.72 = 226.56, rounded to 227.
    const auto height = (float) juce::roundToInt (juce::jmax (h - 2.0f * percent (h, linkMarginPercent), 0.0f));

    auto row = juce::Rectangle<float> (rowX, top, rowWidth, height);

    for (size_t i = 0; i < links.size(); ++i)
    {
        // Rounding in the float shares could leave the last column a little short; it then takes
        // what is left.
        const auto column = row.removeFromLeft (juce::jmin (columnWidth, row.getWidth()));
        const auto inset = percent (w, i == 0 ? firstLinkInsetPercent : linkInsetPercent);
        links[i]->setBounds (column.reduced (inset, 0.0f).toNearestInt());
    }
}

void QBInfoPanel::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto corner = percent (w, cornerPercent);

    juce::Path outline;
    outline.addRoundedRectangle (0.0f, 0.0f, w, h, corner);
    // The clip must come before the fill, or the colour would cover the corners. It also cuts off
    // the outer half of the outline, which is centred on the path.
    g.reduceClipRegion (outline);
    g.fillAll (panelColour);
    g.setColour (lineColour);
    g.strokePath (outline, juce::PathStrokeType (outlineThickness));

    paintTexts (g);
    paintLogosAndDividers (g);
}

void QBInfoPanel::paintTexts (juce::Graphics& g) const
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    // The title: the name in the quiet colour and the version in white, centred as a pair.
    const auto titleFont = QBFonts::getSemiBoldFont (percent (h, 2.5f), extraKerning);
    const auto& name = QBIds::productName;
    const auto version = getVersionText();
    const auto nameWidth = titleFont.getStringWidthFloat (name);
    const auto versionWidth = titleFont.getStringWidthFloat (version);
    // With a width of 1000, a name of 120 and a version of 130, the pair starts at 375, the
    // version at 495, and both end at 625.
    const auto x0 = (w - nameWidth - versionWidth) / 2.0f;
    const auto titleTop = percent (h, 4.46f), titleHeight = percent (h, 5.0f);

    g.setFont (titleFont);
    g.setColour (quietTextColour);
    g.drawText (name, juce::Rectangle<float> (x0, titleTop, nameWidth, titleHeight), juce::Justification::centredLeft, false);
    g.setColour (juce::Colours::white);
    g.drawText (version, juce::Rectangle<float> (x0 + nameWidth, titleTop, versionWidth, titleHeight),
                juce::Justification::centredRight, false);

    // White is still set from the version, so the invitation is white too.
    g.setFont (QBFonts::getSemiBoldFont (percent (h, 2.25f), extraKerning));
    g.drawText (invitationText, juce::Rectangle<float> (0.0f, percent (h, 10.6f), w, percent (h, 5.0f)), juce::Justification::centred, true);

    g.setColour (quietTextColour);
    const auto roundedWidth = juce::roundToInt (w);
    g.drawFittedText (linksText, { 0, juce::roundToInt (percent (h, 13.7f)), roundedWidth, juce::roundToInt (percent (h, 10.0f)) },
                      juce::Justification::centred, 2, 1.0f);
    g.drawFittedText (reverbCreditText, { 0, juce::roundToInt (percent (h, 71.13f)), roundedWidth, juce::roundToInt (percent (h, 5.0f)) },
                      juce::Justification::centred, 2, 1.0f);
}

void QBInfoPanel::paintLogosAndDividers (juce::Graphics& g) const
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    // A picture that could not be parsed comes back null and is left out.
    if (auto* reverbLogo = QBImages::getDrawable ("info_zynaptiq_logo"))
        reverbLogo->drawWithin (g, { 0.0f, percent (h, 76.79f), w, percent (h, 2.87f) }, juce::RectanglePlacement::centred, 1.0f);

    if (auto* makerLogo = QBImages::getDrawable ("info_quillbright_logo"))
        makerLogo->drawWithin (g, { 0.0f, percent (h, 91.8f), w, percent (h, 5.0f) }, juce::RectanglePlacement::centred, 1.0f);

    g.setColour (lineColour);

    // One divider fewer than links: at a width of 1000 they stand at 187, 343.5, 500, 656.5 and
    // 813, close to the column edges.
    for (int k = 0; k < numLinks - 1; ++k)
        g.fillRect (juce::Rectangle<float> (percent (w, dividerXPercent) + (float) k * percent (w, dividerStepPercent),
                                            percent (h, dividerTopPercent), dividerWidth, percent (h, dividerHeightPercent)));
}
