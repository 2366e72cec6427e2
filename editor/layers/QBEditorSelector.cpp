#include "editor/layers/QBEditorSelector.h"

#include "library/QBLibraryManager.h"

namespace
{
    const std::array<const char*, QBEditorSelector::numTabs> tabCaptions { "CONTROLS", "EFFECTS", "MODULATION", "CHORDS",
                                                                            "ARP", "VECTOR", "MASTER" };
    constexpr int animationIntervalMs = 16;
}

QBEditorSelector::QBEditorSelector (QBManager& owner) : manager (owner)
{
    for (size_t i = 0; i < tabs.size(); ++i)
    {
        auto& tab = tabs[i];
        tab = std::make_unique<QBTextButton>();
        tab->setButtonText (tabCaptions[i]);
        tab->drawBackground = false;
        tab->textHeightPercent = 24.4f;
        tab->textColour = juce::Colour (0xff9fa1b7);
        tab->setTriggeredOnMouseDown (true);
        tab->onClick = [this, page = tabPages[i]] { manager.setCurrentEditorPanel ((QBEditorPanel) page); };
        addAndMakeVisible (*tab);
    }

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

void QBEditorSelector::setCurrentEditorPanel (QBEditorPanel page)
{
    for (size_t i = 0; i < tabs.size(); ++i)
        tabs[i]->setToggleState (tabPages[i] == (int) page, juce::dontSendNotification);

    // Off screen there is nothing to animate: the highlight is simply in place when it shows.
    moveHighlight ((int) page, ! isShowing());
}

void QBEditorSelector::moveHighlight (int page, bool immediately)
{
    highlightTargetX = getTabX (page);

    if (immediately || ! isShowing())
    {
        highlightX = highlightTargetX;
        stepsLeft = 0;
        repaint();
        return;
    }

    stepsLeft = animationSteps;
    stepSize = (highlightTargetX - highlightX) / juce::jmax (1, animationSteps);
    startTimer (animationIntervalMs);
}

int QBEditorSelector::getTabX (int page) const
{
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabPages[i] == page)
            return tabs[i]->getX();

    return 0;
}

void QBEditorSelector::timerCallback()
{
    if (--stepsLeft <= 0)
    {
        stopTimer();
        highlightX = highlightTargetX;
    }
    else
    {
        highlightX += stepSize;
    }

    repaint();
}

void QBEditorSelector::paint (juce::Graphics& g)
{
    const auto current = manager.getCurrentEditorPanel();
    const bool onATab = std::find (tabPages.begin(), tabPages.end(), current) != tabPages.end();

    if (! onATab || tabs[0]->getWidth() <= 0)
        return;

    g.setColour (manager.getLibraryManager().getPackColour (6));
    g.fillRoundedRectangle (juce::Rectangle<int> (highlightX, 0, tabs[0]->getWidth(), getHeight()).toFloat().reduced (2.0f),
                            (float) getHeight() * 0.2f);
}

void QBEditorSelector::resized()
{
    auto area = getLocalBounds();
    const auto width = getWidth() / numTabs;

    for (auto& tab : tabs)
        tab->setBounds (area.removeFromLeft (width));

    highlightX = highlightTargetX = getTabX (manager.getCurrentEditorPanel());
}
