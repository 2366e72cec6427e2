#include "editor/library/QBPackBox.h"

#include "editor/framework/QBUIConstants.h"

QBPackBox::QBPackBox (QBManager& owner) : manager (owner), plate (&owner, "PACK")
{
    setOpaque (true);
}

void QBPackBox::setEditing (bool shouldEdit, bool newPack)
{
    plate.record ("setEditing " + juce::String (shouldEdit ? 1 : 0) + " " + juce::String (newPack ? 1 : 0));
    editing = shouldEdit;
    repaint();
}

void QBPackBox::paint (juce::Graphics& g)
{
    g.fillAll (QBUI::themeBackgroundColour);
    plate.paint (g, getLocalBounds());
}
