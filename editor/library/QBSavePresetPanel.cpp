#include "editor/library/QBSavePresetPanel.h"

#include "editor/framework/QBImages.h"
#include "editor/framework/QBUIConstants.h"

QBSavePresetPanel::QBSavePresetPanel (QBManager& owner, QBPresetList& list, QBTagSelectorPanel* tags)
    : manager (owner), presetList (list), tagSelector (tags), closeButton (std::make_unique<QBDrawableButton>()),
      plate (&owner, "SAVE NEW PRESET")
{
    closeButton->drawBackground = false;
    closeButton->imageInsetPercent = 42;
    closeButton->setImages (QBImages::getDrawable ("close_panel"), nullptr, QBImages::getDrawable ("close"));
    addAndMakeVisible (*closeButton);
}

QBSavePresetPanel::~QBSavePresetPanel() = default;

void QBSavePresetPanel::paint (juce::Graphics& g)
{
    g.fillAll (QBUI::themeBackgroundColour);
    plate.paint (g, getLocalBounds());
}

void QBSavePresetPanel::resized()
{
    const auto side = juce::jmin (getWidth(), getWidth() / 10);
    closeButton->setBounds (getWidth() - side, 0, side, juce::jmin (getHeight(), getHeight() * 30 / 100));
}
