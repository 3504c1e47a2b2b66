// What a test does in a modal loop of the program: actions queued in order, each taken at one wait
// of whichever modal loop runs then (the toolkit's idle hook).
#pragma once

#include <functional>
#include <vector>

#include "platform/toolkit/toolkit.h"

using ScriptedActions = std::vector<std::function<void(WINDOW)>>;

// Takes the next action on w, the window whose loop waits; false when none is left.
inline bool TakeNextAction(ScriptedActions& actions, WINDOW w)
{
    if (actions.empty())
        return false;
    auto a = actions.front();
    actions.erase(actions.begin());
    a(w);
    return true;
}
