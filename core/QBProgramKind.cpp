/*
 * Answers from a process-wide atomic override when one is set, and otherwise asks the framework
 * whether this is a standalone application.
 */
#include "core/QBProgramKind.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace QBProgramKind
{

namespace
{
    constexpr int noOverride = -1;
    std::atomic<int> overrideValue { noOverride };
}

bool isStandaloneProgram()
{
    const auto forced = overrideValue.load();

    if (forced != noOverride)
        return forced != 0;

    return juce::JUCEApplicationBase::isStandaloneApp();
}

ScopedOverride::ScopedOverride (bool standalone)
    : previous (overrideValue.exchange (standalone ? 1 : 0))
{
}

ScopedOverride::~ScopedOverride()
{
    // Putting back the saved value lets overrides nest, provided they end in reverse order.
    overrideValue.store (previous);
}

} // namespace QBProgramKind
