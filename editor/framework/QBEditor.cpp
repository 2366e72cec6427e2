#include "editor/framework/QBEditor.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"

QBEditor::QBEditor (QBProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      processor (owner)
{
    auto& manager = processor.getManager();
    setSize (manager.getEditorWidth(), manager.getEditorHeight());
}

QBEditor::~QBEditor() = default;

void QBEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff16181d));
}

// The processor hands out its editor from here, so the engine library needs no editor headers.
juce::AudioProcessorEditor* QBProcessor::createEditor()
{
    return new QBEditor (*this);
}
