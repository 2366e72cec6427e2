#pragma once

#include "editor/framework/QBTextButton.h"

#include <array>
#include <memory>

/**
    The settings panel's "FONT SIZE": three buttons "DEFAULT", "+10%" and "+20%" for the extra
    font height (0, 10 or 20 percent) of the settings record. A choice is written to
    "settings.kvx" when it changes, and then the whole window is laid out again so that every
    text takes the new size (also when the choice did not change). Keeps no value of its own.
    Message thread only.
*/
class QBFontSizeSelector : public juce::Component
{
public:
    static constexpr int numChoices = 3;
    static constexpr int percentStep = 10;

    QBFontSizeSelector();
    ~QBFontSizeSelector() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    QBTextButton& getButton (int index)     { return *buttons[(size_t) index]; }

    /** Calls `resized` on every component below `top`, depth first, in child order; `top`
        itself keeps its layout. */
    static void layOutAgain (juce::Component& top);

private:
    void choose (int index);

    std::array<std::unique_ptr<QBTextButton>, numChoices> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBFontSizeSelector)
};
