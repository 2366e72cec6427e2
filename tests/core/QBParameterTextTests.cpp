/*
 * Checks with tables of inputs how typed text becomes numbers, pans, switches and choices, and how
 * a choice index survives the trip to a float and back. Text that can't be read must give an empty
 * optional, which keeps it apart from a real zero.
 */
#include "core/QBParameterText.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <utility>

namespace
{

struct NumberCase
{
    const char* text;
    std::optional<double> value;
};

// Outer spaces and one trailing percent sign are accepted, and "20%" reads as 20, not 0.2.
// Anything else left over rejects the whole text, so "75dB" doesn't read as 75.
TEST (QBParameterText, ReadsWholeDecimalNumbersOnly)
{
    const NumberCase cases[] {
        { "75", 75.0 }, { " 75 ", 75.0 }, { "-24", -24.0 }, { "+12", 12.0 }, { "12.5", 12.5 }, { ".5", 0.5 },
        { "20%", 20.0 }, { "20 %", 20.0 }, { "0", 0.0 },
        { "", std::nullopt }, { "%", std::nullopt }, { "-", std::nullopt }, { ".", std::nullopt }, { "1.2.3", std::nullopt },
        { "75dB", std::nullopt }, { "L25", std::nullopt }, { "1e3", std::nullopt }, { "nan", std::nullopt },
        { "--5", std::nullopt }, { "5-", std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (QBParameterText::readNumber (c.text), c.value) << "\"" << c.text << "\"";
}

struct PanCase
{
    const char* text;
    std::optional<float> pan;
};

// Each side runs to 50: L25 is -25 / 50 = -0.5, and R80 is limited to 1. A bare signed number uses
// the same scale.
TEST (QBParameterText, ReadsPansAsShown)
{
    const PanCase cases[] {
        { "C", 0.0f }, { "c", 0.0f }, { "L25", -0.5f }, { "R50", 1.0f }, { "l50", -1.0f }, { "R 10", 0.2f },
        { "R80", 1.0f }, { "-25", -0.5f }, { "L", std::nullopt }, { "Centre", std::nullopt }, { "X10", std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (QBParameterText::readPan (c.text), c.pan) << "\"" << c.text << "\"";
}

TEST (QBParameterText, ReadsSwitchesAndChoices)
{
    EXPECT_EQ (QBParameterText::readSwitch ("On"), true);
    EXPECT_EQ (QBParameterText::readSwitch (" off"), false);
    EXPECT_EQ (QBParameterText::readSwitch ("1"), true);
    EXPECT_EQ (QBParameterText::readSwitch ("0.2"), false);
    EXPECT_EQ (QBParameterText::readSwitch ("yes"), std::nullopt);

    const juce::StringArray choices { "Mono", "Legato", "Poly" };
    EXPECT_EQ (QBParameterText::readChoice ("legato", choices), 1);
    EXPECT_EQ (QBParameterText::readChoice (" Poly ", choices), 2);
    EXPECT_EQ (QBParameterText::readChoice ("Polyphonic", choices), std::nullopt);
}

TEST (QBParameterText, EveryChoiceCentreMapsBackToItsChoice)
{
    for (const auto& [width, count] : { std::pair { 0.33333334f, 3 }, std::pair { 0.2f, 5 },
                                        std::pair { 1.0f / 9.0f, 9 }, std::pair { 1.0f / 6.0f, 6 } })
        for (int i = 0; i < count; ++i)
            EXPECT_EQ (QBParameterText::choiceIndex (QBParameterText::choiceCentre (i, width), width, count), i) << count << " choices";

    // 1.0 / 0.2 is 5, one past the last index, so the result has to be limited to 4. Huge values
    // and NaN don't fit an int and must be handled before the conversion.
    EXPECT_EQ (QBParameterText::choiceIndex (1.0f, 0.2f, 5), 4);
    EXPECT_EQ (QBParameterText::choiceIndex (-1.0f, 0.2f, 5), 0);
    EXPECT_EQ (QBParameterText::choiceIndex (1.0e30f, 0.2f, 5), 4);
    EXPECT_EQ (QBParameterText::choiceIndex (std::numeric_limits<float>::quiet_NaN(), 0.2f, 5), 0);
}

}
