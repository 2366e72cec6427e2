#include "editor/layers/QBEditorSelector.h"

#include "editor/framework/QBImages.h"
#include "library/QBLibraryManager.h"

namespace
{
/** A tab's caption and icons, and where the icon and caption sit: the icon's left edge and the
    caption's shift in % of the tab width, the icon's inset in % of the tab height. Each icon is
    drawn on its own grid, so each has its own placement. */
struct TabLook
{
    const char* caption;
    const char* imageOff;
    const char* imageOn;
    float iconXPercent;
    float iconInsetPercent;
    float captionShiftPercent;
};

constexpr std::array<TabLook, QBEditorSelector::numTabs> tabLooks { {
    { "CONTROLS", "layer_icon_off", "layer_icon", 19.4f, 33.8f, 14.0f },
    { "EFFECTS", "effects_off", "effects_on", 23.88f, 33.8f, 12.11f },
    { "MODULATION", "modulation_off", "modulation_on", 12.8692f, 33.8f, 12.1f },
    { "CHORDS", "chords_off", "chords_on", 20.0f, 32.0f, 14.0f },
    { "ARP", "arp_off", "arp_on", 25.0f, 35.8f, 15.2f },
    { "VECTOR", "vector_off", "vector_on", 18.46f, 29.8f, 15.1f },
    { "MASTER", "master_off", "master_on", 26.3f, 41.7475f, 13.14f },
} };

constexpr float captionHeightPercent = 24.4f;
const juce::Colour captionColour { 0xff9fa1b7 };

constexpr int libraryPage = (int) QBEditorPanel::library;
constexpr int masterPage = (int) QBEditorPanel::master;
constexpr int masterTab = QBEditorSelector::numTabs - 1;
constexpr juce::uint8 buttonColourIndex = 6;

// The highlight block, in % of the selector's height: its drop below the tab's top, how much
// shorter than the tab it is, and what it gains back at the bottom.
constexpr float highlightDropPercent = 0.5f, highlightShortfallPercent = 3.0f, highlightExtraPercent = 1.0f;

// The rounded top-right corner, in % of the selector's width; the separators' width in pixels.
constexpr float cornerPercent = 0.5f;
constexpr float separatorWidth = 0.5f;
} // namespace

QBEditorSelector::QBEditorSelector (QBManager& owner) : manager (owner)
{
    for (int i = 0; i < numTabs; ++i)
        setUpTab (i);

    animationSteps = 8;
    highlightX = highlightTargetX = 0;
    setCurrentEditorPanel ((QBEditorPanel) manager.getCurrentEditorPanel());
    manager.addListener (this);
}

QBEditorSelector::~QBEditorSelector()
{
    manager.removeListener (this);
    stopTimer();

    for (auto it = tabs.rbegin(); it != tabs.rend(); ++it)
        it->reset();
}

void QBEditorSelector::setUpTab (int index)
{
    const auto& look = tabLooks[(size_t) index];
    auto& tab = tabs[(size_t) index];

    tab = std::make_unique<QBTextButton> (juce::Colours::transparentBlack);
    tab->setButtonText (look.caption);
    tab->drawBackground = false;
    tab->textHeightPercent = captionHeightPercent;
    tab->textColour = captionColour;
    tab->textOnColour = juce::Colours::white;
    tab->textXOffsetPercent = look.captionShiftPercent;
    tab->showImage = true;
    tab->imageOff = QBImages::getDrawable (look.imageOff);
    tab->imageOn = QBImages::getDrawable (look.imageOn);
    tab->imageXPercent = look.iconXPercent;
    tab->imageInsetPercent = look.iconInsetPercent;
    tab->setTriggeredOnMouseDown (true);
    tab->onClick = [this, index] { tabPressed (index); };
    addAndMakeVisible (*tab);
}

void QBEditorSelector::tabPressed (int index)
{
    // Only a press of the tab itself changes the page; the page's notification then lights it.
    if (tabs[(size_t) index]->isDown())
        manager.setCurrentEditorPanel ((QBEditorPanel) tabPages[(size_t) index]);
}

void QBEditorSelector::setCurrentEditorPanel (QBEditorPanel page)
{
    for (size_t i = 0; i < tabs.size(); ++i)
        tabs[i]->setToggleState (tabPages[i] == (int) page, juce::dontSendNotification);

    // The highlight shows on every page but the main one, so its area changes with the page.
    repaintHighlight (highlightX, highlightX);

    // Off screen there is nothing to watch: the highlight is put in place at once, so that it
    // stands under the lit tab when the strip shows again.
    moveHighlight ((int) page, ! isShowing());
}

void QBEditorSelector::moveHighlight (int page, bool immediately)
{
    if (page == libraryPage)
        return;

    const auto target = getTabX (manager.getCurrentEditorPanel());
    const auto from = highlightX;

    if (immediately)
    {
        highlightX = highlightTargetX = target;
        stepsLeft = 0;
        stopTimer();
        repaintHighlight (from, highlightX);
        return;
    }

    if (target != highlightTargetX)
    {
        highlightTargetX = target;

        if (animationSteps > 0)
        {
            stepsLeft = animationSteps;
            stepSize = (target - highlightX) / animationSteps;
        }
        else
        {
            highlightX = target;
            repaintHighlight (from, highlightX);
        }
    }

    if (stepsLeft > 0 && ! isTimerRunning())
        startTimer (tickMilliseconds);
}

void QBEditorSelector::timerCallback()
{
    const auto from = highlightX;

    if (stepsLeft > 0)
    {
        --stepsLeft;
        // The last step lands exactly, whatever the integer steps left over.
        highlightX = stepsLeft > 0 ? highlightX + stepSize : highlightTargetX;
    }

    if (stepsLeft <= 0)
        stopTimer();

    repaintHighlight (from, highlightX);
}

int QBEditorSelector::getTabX (int page) const
{
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabPages[i] == page)
            return tabs[i]->getX();

    return 0;
}

juce::Rectangle<float> QBEditorSelector::getHighlightArea (int x) const
{
    const auto height = (float) getHeight();
    const auto& reference = manager.getCurrentEditorPanel() == masterPage ? *tabs[masterTab] : *tabs.front();

    return { (float) x,
             (float) reference.getY() + height * highlightDropPercent / 100.0f,
             (float) reference.getWidth(),
             juce::jmax (0.0f, (float) reference.getHeight() - height * highlightShortfallPercent / 100.0f)
                 + height * highlightExtraPercent / 100.0f };
}

void QBEditorSelector::repaintHighlight (int fromX, int toX)
{
    repaint (getHighlightArea (fromX).getUnion (getHighlightArea (toX)).getSmallestIntegerContainer());
}

void QBEditorSelector::resized()
{
    const auto tabWidth = getWidth() / numTabs;
    auto remaining = getWidth();
    int x = 0;

    for (auto& tab : tabs)
    {
        const auto width = juce::jmin (tabWidth, remaining);
        tab->setBounds (x, 0, width, getHeight());
        x += width;
        remaining -= width;
    }

    moveHighlight (manager.getCurrentEditorPanel(), true);
}

void QBEditorSelector::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto width = bounds.getWidth(), height = bounds.getHeight();
    const auto corner = width * cornerPercent / 100.0f;

    juce::Path outline;
    outline.addRoundedRectangle (0.0f, 0.0f, width, height, juce::jmin (width / 2.0f, corner), juce::jmin (height / 2.0f, corner),
                                 false, true, false, false);
    g.reduceClipRegion (outline);

    g.setColour (manager.getLibraryManager().getPackColour (buttonColourIndex));

    if (manager.getCurrentEditorPanel() != (int) QBEditorPanel::main)
        g.fillRect (getHighlightArea (highlightX));

    for (const auto& tab : tabs)
        g.fillRect (juce::Rectangle<float> ((float) tab->getX(), (float) tab->getY(), separatorWidth, (float) tab->getHeight()));
}
