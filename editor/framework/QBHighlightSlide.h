#pragma once

#include <juce_graphics/juce_graphics.h>

#include <iterator>

/**
    The highlight of a selector whose buttons sit side by side on a rounded track (the octave
    and voice mode selectors): a translucent pill of a button's size, drawn by `paint`, whose
    centre x glides to a new place in a fixed number of equal integer steps, one per timer tick;
    the last step lands exactly on the place, whatever the integer steps left over. A new place
    restarts the glide from where the highlight is. Message thread only.
*/
struct QBHighlightSlide
{
    explicit QBHighlightSlide (int stepsPerSlide) noexcept : steps (stepsPerSlide) {}

    int current = 0;        // where the highlight is drawn
    int target = 0;         // where it is heading
    int stepsLeft = 0;
    int stepSize = 0;
    int steps;              // ticks a glide takes; with 0 the highlight jumps

    /** Puts the highlight on `x` at once, ending a glide. */
    void jumpTo (int x) noexcept
    {
        current = target = x;
        stepsLeft = 0;
    }

    /** One tick towards `destination`; false once the highlight stands on it. */
    bool tick (int destination) noexcept
    {
        if (destination != target)
        {
            if (steps <= 0)
            {
                jumpTo (destination);
                return false;
            }

            target = destination;
            stepsLeft = steps;
            stepSize = (destination - current) / steps;
        }

        if (stepsLeft > 0)
        {
            --stepsLeft;
            current = stepsLeft > 0 ? current + stepSize : target;
        }

        return stepsLeft > 0;
    }

    /** Lays the buttons side by side, each an equal share of `width` and `height` high.
        Positions follow the unrounded shares, so the rounding never adds up along the row. */
    template <typename Buttons>
    static void layOutRow (Buttons& buttons, int width, int height)
    {
        const auto share = (float) width / (float) std::size (buttons);
        float start = 0.0f, remaining = (float) width;

        for (auto& button : buttons)
        {
            const auto buttonWidth = juce::jmin (remaining, share);
            button->setBounds (juce::roundToInt (start), 0, juce::roundToInt (buttonWidth), height);
            start += buttonWidth;
            remaining -= buttonWidth;
        }
    }

    /** The track (a pill over the whole `width` x `height` on the page colour) and, on it, the
        highlight: a `button`-sized box centred on (`current`, the middle), inset by 8.33 % of
        the height, in `colour` at alpha 76. */
    void paint (juce::Graphics& g, float width, float height, juce::Rectangle<int> button, juce::Colour colour) const
    {
        g.fillAll (juce::Colour (0xff373645));
        g.setColour (juce::Colour (0xff25252f));
        g.fillRoundedRectangle (0.0f, 0.0f, width, height, height * 0.5f);

        const auto margin = height * 8.33f / 100.0f;
        const auto buttonWidth = (float) button.getWidth(), buttonHeight = (float) button.getHeight();
        const juce::Rectangle<float> highlight ((float) current - buttonWidth * 0.5f + margin,
                                                height * 0.5f - buttonHeight * 0.5f + margin,
                                                juce::jmax (0.0f, buttonWidth - 2.0f * margin),
                                                juce::jmax (0.0f, buttonHeight - 2.0f * margin));

        g.setColour (colour.withAlpha ((juce::uint8) 76));
        g.fillRoundedRectangle (highlight, highlight.getHeight() * 0.5f);
    }
};
