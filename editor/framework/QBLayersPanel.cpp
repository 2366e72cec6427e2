#include "editor/framework/QBLayersPanel.h"

#include "core/QBManager.h"
#include "library/QBLibraryManager.h"

namespace
{
    int percentOf (int side, float percent)     { return (int) ((double) ((float) side * percent) / 100.0); }
}

QBLayersPanel::QBLayersPanel (QBManager& owner, QBLibraryPanel& libraryPanel) : manager (&owner)
{
    setOpaque (true);

    for (size_t layer = 0; layer < layerComponents.size(); ++layer)
    {
        layerComponents[layer] = std::make_unique<QBLayerComponent> (owner, (int) layer);
        addAndMakeVisible (*layerComponents[layer]);
    }

    controlBar = std::make_unique<QBControlBar> (owner, libraryPanel);
    addAndMakeVisible (*controlBar);
    keyboard = std::make_unique<QBKeyboardMPEComponent> (owner);
    keyboard->setWantsKeyboardFocus (false);
    addAndMakeVisible (*keyboard);
}

QBLayersPanel::~QBLayersPanel() = default;

void QBLayersPanel::updateColours()
{
    calls.add ("updateColours");

    for (auto& layer : layerComponents)
        layer->updateColours();

    controlBar->repaint();
    controlBar->editorSelector->repaint();

    const auto wheelColour = manager->getLibraryManager().getPackColour (6);
    keyboard->pitchWheelLAF.trackColour = wheelColour;
    keyboard->modulationWheelLAF.trackColour = wheelColour;
    keyboard->pitchWheel.repaint();
    keyboard->modulationWheel.repaint();
}

void QBLayersPanel::paint (juce::Graphics& g)
{
    const auto& library = manager->getLibraryManager();
    g.setGradientFill ({ library.getPackColour (4), (float) getWidth() / 2.0f, 0.0f,
                         library.getPackColour (5), (float) getWidth() / 2.0f, (float) getHeight(), false });
    g.fillAll();

    g.setColour (library.getPackColour (6));

    for (size_t i = 0; i + 1 < layerComponents.size(); ++i)
        g.fillRect (juce::Rectangle<float> ((float) layerComponents[i]->getRight() - 0.5f, (float) getHeight() * 0.195f,
                                            0.5f, (float) getHeight() * (0.642f - 0.195f)));
}

void QBLayersPanel::resized()
{
    const auto keyboardHeight = juce::jmin (getHeight(), percentOf (getHeight(), 28.0f));
    const auto barHeight = juce::jmin (getHeight() - keyboardHeight, percentOf (getHeight(), 12.4f));

    keyboard->setBounds (0, getHeight() - keyboardHeight, getWidth(), keyboardHeight);
    controlBar->setBounds (0, 0, getWidth(), barHeight);

    auto middle = juce::Rectangle<int> (0, barHeight, getWidth(), getHeight() - keyboardHeight - barHeight);
    const auto columnWidth = percentOf (getWidth(), 25.0f);

    for (auto& layer : layerComponents)
        layer->setBounds (middle.removeFromLeft (juce::jmin (middle.getWidth(), columnWidth)));
}
