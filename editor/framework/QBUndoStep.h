#pragma once

#include "core/QBActionManager.h"

#include <functional>

namespace QBUndoStep
{
    /** Runs `change` as an undo step of its own (a click, a typed value, an arrow's step, a
        double-click that resets a slider), or as part of the step that a drag holds open (a
        slider's value changes between its drag start and end). Message thread only. */
    inline void record (QBActionManager& history, const std::function<void()>& change)
    {
        const auto ownStep = ! history.isActionPending();

        if (ownStep)
            history.beginAction();

        change();

        if (ownStep)
            history.commitAction();
    }
}
