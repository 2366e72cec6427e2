/*
 * Hosts a list box whose rows come from a model and, on a timer, moves the modulation mark on each
 * row's slider. Every tick asks for the engine of the current panel anew, so a change of panel is
 * followed without extra calls. Rows are matched to the engine's targets by name, not by position.
 */
#include "editor/performance/QBModulationList.h"

#include "core/QBManager.h"
#include "editor/performance/QBModulationListItem.h"
#include "editor/performance/QBModulationListModel.h"
#include "engine/performance/QBModulationEngine.h"

namespace
{
constexpr float rowHeightFraction = 0.16f;
constexpr int horizontalScrollStep = 20;
const juce::String emptyTargetName { "empty" };
} // namespace

QBModulationList::QBModulationList (QBManager& owner)
    : manager (owner)
{
    // The list box keeps a bare pointer to the model, so the model is made first.
    model = std::make_unique<ModulationsListModel> (*this, owner);
    listBox = std::make_unique<juce::ListBox> ("ModulationList", model.get());

    auto& viewport = *listBox->getViewport();
    viewport.setScrollBarsShown (true, false, false, false);
    listBox->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    viewport.getVerticalScrollBar().setLookAndFeel (&scrollBarLAF);
    viewport.getVerticalScrollBar().setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    addAndMakeVisible (*listBox);

    setOpaque (true);
    startTimer (timerIntervalMs);
}

QBModulationList::~QBModulationList()
{
    // The timer stops first, so that no tick looks for rows in a list that is gone. The list box
    // then goes before the model it points to.
    stopTimer();
    listBox->getViewport()->getVerticalScrollBar().setLookAndFeel (nullptr);
    listBox.reset();
    model.reset();
}

QBModulationEngine& QBModulationList::getEngine() const
{
    return manager.getModulationEngine ((int) manager.getCurrentModulationEnginePanel());
}

void QBModulationList::updateContent()
{
    listBox->updateContent();
}

QBModulationList::ModulationsListItem* QBModulationList::getItem (int row) const
{
    // Null for a row scrolled out of view, as a list box holds components only for the rows it
    // shows.
    return dynamic_cast<ModulationsListItem*> (listBox->getComponentForRowNumber (row));
}

void QBModulationList::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void QBModulationList::resized()
{
    listBox->setBounds (getLocalBounds());

    const auto rowHeight = juce::jmax (1, (int) ((float) getHeight() * rowHeightFraction));
    listBox->setRowHeight (rowHeight);
    listBox->getViewport()->setSingleStepSizes (horizontalScrollStep, rowHeight);
}

void QBModulationList::showModulation (ModulationsListItem& item, const QBModulationEngine& engine, const TargetList& targets)
{
    const auto name = item.nameLabel.getText();

    // The first target whose name holds the row's text (an empty text matches the first).
    const auto target = std::find_if (targets.begin(), targets.end(), [&name] (const auto& t) { return t.first.contains (name); });
    // The test against `end()` must stand before `target->second` is read.
    const auto showable = ! engine.isBypassAllActive() && name != emptyTargetName && target != targets.end()
                          && ! target->second.bypassActive;

    item.positionSlider.setCanDrawModulation (showable ? 1.0f : 0.0f);

    if (! showable)
        return;

    const auto& parameter = target->second;
    // An amount of 0.5 and a value of -1 give a swing of -0.5, which moves a range position of 0.8
    // to 0.3. A swing of 0.6 would give 1.4 and is held at 1.
    const auto swing = juce::jlimit (-1.0f, 1.0f, parameter.amount * parameter.getValue());
    item.positionSlider.setModulationValue (juce::jlimit (-1.0f, 1.0f, parameter.rangePosition + swing));
}

void QBModulationList::timerCallback()
{
    const auto& engine = getEngine();
    const auto targets = engine.getModulationParamsList();

    for (int row = 0; row < (int) targets.size(); ++row)
        if (auto* item = getItem (row))
            showModulation (*item, engine, targets);
}
