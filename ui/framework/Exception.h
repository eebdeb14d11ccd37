#pragma once

#include <stdexcept>

// A failure raised by the framework layer inside a handler; its message is what the user sees.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
