#include "editor/framework/QBEditor.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBPopupController.h"

namespace
{
    constexpr float smallestShare = 30.0f;   // percent of the display's height
    constexpr float largestShare = 95.0f;    // leaves room for the title bar and the task bars

    /** A percentage of a side: the product in single precision, the division in double, then
        truncated, so that the limits come out the same on every machine. */
    int percentOf (float side, float percent)
    {
        return (int) ((double) (side * percent) / 100.0);
    }
}

juce::Point<int> QBEditor::SizeLimits::hold (int width, int height) const
{
    return { juce::jlimit (minWidth, maxWidth, width), juce::jlimit (minHeight, maxHeight, height) };
}

QBEditor::SizeLimits QBEditor::sizeLimitsFor (int displayHeight)
{
    const auto height = (float) displayHeight;
    const auto width = (float) (displayHeight * aspectRatio);

    return { percentOf (width, smallestShare), percentOf (height, smallestShare),
             percentOf (width, largestShare), percentOf (height, largestShare) };
}

QBEditor::QBEditor (QBProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      processor (owner)
{
    auto& manager = processor.getManager();
    auto size = juce::Point<int> (manager.getEditorWidth(), manager.getEditorHeight());

    setLookAndFeel (&defaultLAF);

    // Hidden until it has a popup to show; popups raised while no editor was open show now.
    auto& popups = manager.getPopupController();
    addChildComponent (popups);

    setResizable (true, true);

    // A stored size from a larger display, or a damaged one, would give a window that cannot be
    // seen whole or closed.
    if (const auto limits = getSizeLimits())
    {
        setResizeLimits (limits->minWidth, limits->minHeight, limits->maxWidth, limits->maxHeight);
        getConstrainer()->setFixedAspectRatio (aspectRatio);
        size = limits->hold (size.x, size.y);
    }

    setSize (size.x, size.y);
    popups.layoutPopups();
}

QBEditor::~QBEditor()
{
    // The controller lives on with its queue for the next editor.
    removeChildComponent (&processor.getManager().getPopupController());
    setLookAndFeel (nullptr);
}

void QBEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff16181d));
}

void QBEditor::resized()
{
    processor.getManager().getPopupController().setBounds (getLocalBounds());
    processor.getManager().setEditorSize (getWidth(), getHeight());
}

std::optional<QBEditor::SizeLimits> QBEditor::getSizeLimits() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = isOnDesktop() || getParentComponent() != nullptr ? displays.getDisplayForRect (getScreenBounds())
                                                                            : displays.getPrimaryDisplay();

    if (display == nullptr)
        return std::nullopt;

    return sizeLimitsFor (display->userArea.getHeight());
}

// The processor hands out its editor from here, so the engine library needs no editor headers.
juce::AudioProcessorEditor* QBProcessor::createEditor()
{
    return new QBEditor (*this);
}
