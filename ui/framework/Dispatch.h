#pragma once

#include <exception>
#include <new>
#include <utility>

// Shows a failure that ended a handler; the application object decides how (TApplication.cpp).
void showHandlerFailure(const char* message) noexcept;

// Runs the handlers bound to one event. A failure ends them and is shown here, where our layer
// raised the event, so that it never unwinds through Qt's own widget code.
template <typename Raise>
void dispatch(Raise&& raise) noexcept {
    try {
        std::forward<Raise>(raise)();
    } catch (const std::bad_alloc&) {
        showHandlerFailure("Out of memory");
    } catch (const std::exception& failure) {
        showHandlerFailure(failure.what());
    }
}
