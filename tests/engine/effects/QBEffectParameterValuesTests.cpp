#include "engine/effects/QBEffectParameterValues.h"
#include "engine/effects/QBProcessorBase.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

using Id = QBEffectParameterId;

/** What the slot element's readers make of `text` in an attribute, against what the values
    make of it once read from that element. */
void expectReadAsTheElementReadsIt (const juce::XmlElement& slot, const QBEffectParameterValues& values, Id id, const std::string& what)
{
    const auto& name = QBEffectParameterIds::getIdentifier (id);
    EXPECT_EQ (values.has (id), slot.hasAttribute (name)) << what;
    EXPECT_DOUBLE_EQ (values.getNumber (id, -7.5), QBProcessorBase::readNumber (slot, name, -7.5)) << what;
    EXPECT_EQ (values.getWholeNumber (id, -7), QBProcessorBase::readWholeNumber (slot, name, -7)) << what;
    EXPECT_EQ (values.getSwitch (id, true), QBProcessorBase::readSwitch (slot, name, true)) << what;
}

TEST (QBEffectParameterValuesTest, AnElementsTextsReadAsTheSlotReadersReadThem)
{
    const char* texts[] { "0.5", "2.7", "-3.7", " 1x", "true", "yes", "abc", "", "1e-6", "inf", "nan", "33", "-0", "  0.9" };

    for (const auto* text : texts)
    {
        juce::XmlElement slot ("S");
        slot.setAttribute ("BIT", text);

        QBEffectParameterValues values;
        values.readFrom (slot);
        expectReadAsTheElementReadsIt (slot, values, Id::bit, std::string ("\"") + text + "\"");
        expectReadAsTheElementReadsIt (slot, values, Id::dryWet, "a missing attribute");
    }
}

TEST (QBEffectParameterValuesTest, AWrittenValueReadsAsTheTextItsAttributeWouldHold)
{
    // Whole numbers and switches are read from the text that writing a double leaves: its
    // exponent form for the very small and the very large, its integer part otherwise.
    const double values[] {
        0.0, -0.0, 0.5, 1.0, 1.5, 1.9999999, 2.7, -3.7, -0.5, 10.0, 19.99, 123456.5, 999999.0,
        1.0e-5, 1.0e-6, 4.7e-6, -2.0e-7, 1.0e6, 1.5e7, -2.5e8, 3.4e38, 0.999999940395355,
        (double) 16.7f, (double) 0.1f, (double) 15001.0f, (double) 0.2238721f, 1.0e-300
    };

    for (const auto value : values)
    {
        juce::XmlElement slot ("S");
        slot.setAttribute ("TUNE", value);

        QBEffectParameterValues written;
        written.set (Id::tune, value);
        expectReadAsTheElementReadsIt (slot, written, Id::tune, slot.getStringAttribute ("TUNE").toStdString());
    }
}

TEST (QBEffectParameterValuesTest, WritingAndReadingAllocateNothingAndMoveTheVersion)
{
    QBEffectParameterValues values, other;
    juce::XmlElement slot ("S");
    slot.setAttribute ("DRY_WET", 0.25);
    values.readFrom (slot);   // the identifiers exist before counting

    const ScopedAllocationCounter allocations;
    const auto before = values.getVersion();

    for (const auto value : { 0.5, 1.0e-7, 3.0e9, -12.25 })
        values.set (Id::feedback, value);

    other.set (Id::rate, 2.0);
    values.copyFrom (other, Id::rate);
    values.readFrom (slot);
    EXPECT_DOUBLE_EQ (values.getNumber (Id::dryWet, 0.0), 0.25);
    EXPECT_FALSE (values.has (Id::feedback)) << "read from an element without it";
    values.clear();

    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (values.getVersion() - before, 7u);
}

} // namespace
