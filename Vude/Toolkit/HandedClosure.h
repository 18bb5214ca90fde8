#pragma once
// The one way a view calls a closure it was handed: a Desk binding's, a
// pane's inputs', a row's or a card's handler. The call may replace what
// holds the closure before it returns (the Desk binds the widget again, the
// settings window hands the pane new inputs, the widget sets its rows'
// handlers anew), which would free the running closure and every argument
// that refers into the old binding. So both are copied first and the call
// runs on the copies.

#include <functional>
#include <type_traits>
#include <utility>

/// Calls a copy of `closure` with copies of `arguments`. An empty closure is
/// not called and gives a value-initialised result (nothing, false, none).
template <typename Result, typename... Parameters, typename... Arguments>
Result callHanded(const std::function<Result(Parameters...)>& closure, Arguments&&... arguments)
{
    if (!closure)
        return Result();
    const std::function<Result(Parameters...)> copy = closure;
    return copy(std::decay_t<Arguments>(std::forward<Arguments>(arguments))...);
}
