#include "editor/framework/QBControlBar.h"

QBControlBar::QBControlBar (QBManager& owner, QBLibraryPanel&)
    : manager (&owner), editorSelector (std::make_unique<QBEditorSelector> (owner)), plate (&owner, "PRESET")
{
    setInterceptsMouseClicks (false, true);
    setWantsKeyboardFocus (false);
    addAndMakeVisible (*editorSelector);
}

QBControlBar::~QBControlBar() = default;

void QBControlBar::paint (juce::Graphics& g)
{
    plate.paint (g, getLocalBounds().removeFromLeft (getWidth() * 35 / 100));
}

void QBControlBar::resized()
{
    editorSelector->setBounds (getLocalBounds().removeFromRight (getWidth() * 60 / 100));
}
