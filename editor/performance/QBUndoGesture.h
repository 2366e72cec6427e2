#pragma once

#include "core/QBActionManager.h"

/**
    One undo step around a change made by a single gesture (a click, a typed value, an arrow's
    step, a double-click that resets a slider). Inside a step already pending (a drag that began
    one) the change joins that step instead, so a drag stays one step. Message thread only.
*/
namespace QBUndoGesture
{
    template <typename Change>
    void record (QBActionManager& history, Change&& change)
    {
        const auto ownStep = ! history.isActionPending();

        if (ownStep)
            history.beginAction();

        change();

        if (ownStep)
            history.commitAction();
    }
}
