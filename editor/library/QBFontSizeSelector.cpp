#include "editor/library/QBFontSizeSelector.h"

#include "core/QBSettings.h"

#include <vector>

namespace
{
const juce::Colour chosenColour { 0xff5d5b73 };
constexpr int radioGroup = 276;
constexpr float textHeightPercent = 30.0f;
constexpr float cornerShare = 0.2f;     // of the height

const char* const choiceTexts[] { "DEFAULT", "+10%", "+20%" };
} // namespace

QBFontSizeSelector::QBFontSizeSelector()
{
    // A hand-edited value between two steps lights the step below it.
    const auto current = juce::jlimit (0, numChoices - 1, QBSettings::getInstance().extraFontHeight.load() / percentStep);

    for (int i = 0; i < numChoices; ++i)
    {
        auto& button = buttons[(size_t) i];
        button = std::make_unique<QBTextButton>();
        button->setButtonText (choiceTexts[i]);
        button->setRadioGroupId (radioGroup);
        button->setClickingTogglesState (true);
        button->fillColour = QBUI::themeDarkColour;
        button->fillOnColour = chosenColour;
        button->textColour = QBUI::themeTextColour;
        button->textHeightPercent = textHeightPercent;
        button->setToggleState (i == current, juce::dontSendNotification);
        // The button a choice turns off hears a click too: only the one left on chooses.
        button->onClick = [this, i]
        {
            if (buttons[(size_t) i]->getToggleState())
                choose (i);
        };
        addAndMakeVisible (*button);
    }
}

QBFontSizeSelector::~QBFontSizeSelector() = default;

void QBFontSizeSelector::choose (int index)
{
    auto& settings = QBSettings::getInstance();
    const auto extra = index * percentStep;

    // A failed write is not reported: the new size holds for this session.
    if (settings.extraFontHeight.exchange (extra) != extra)
        settings.save();

    auto* top = getTopLevelComponent();
    layOutAgain (*top);
    top->repaint();
}

void QBFontSizeSelector::layOutAgain (juce::Component& top)
{
    // A layout may add or remove components further down; those already gone are skipped.
    std::vector<juce::Component::SafePointer<juce::Component>> children (top.getChildren().begin(), top.getChildren().end());

    for (auto& child : children)
    {
        if (child == nullptr)
            continue;

        child->resized();

        if (child != nullptr)
            layOutAgain (*child);
    }
}

void QBFontSizeSelector::paint (juce::Graphics& g)
{
    g.setColour (QBUI::themeDarkColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), (float) getHeight() * cornerShare);
}

void QBFontSizeSelector::resized()
{
    const auto width = juce::roundToInt ((float) getWidth() / (float) numChoices);

    for (int i = 0; i < numChoices; ++i)
    {
        const auto x = i * width;
        buttons[(size_t) i]->setBounds (x, 0, i == numChoices - 1 ? juce::jmax (0, getWidth() - x) : width, getHeight());
    }
}
