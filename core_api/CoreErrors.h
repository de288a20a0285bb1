#pragma once

#include <stdexcept>
#include <string>

namespace core {

// A programming error in using the bindings (not initialised, initialised twice, a library that
// does not match); never shown to users as such.
class StateError final : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// An operation's failure that the core reports as a message text; what() is the text as it came.
class CoreMessage final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An operation's failure that the core reports as an error object with one field; what() is the
// message itself, as the user reads it (the type tells the kind).
class CoreError final : public std::runtime_error {
public:
    explicit CoreError(std::string message) : std::runtime_error(message), _message(std::move(message)) { }
    const std::string &message() const { return _message; }

private:
    std::string _message;
};

// The core library failed internally; what() names the kind, for logs.
class CorePanic final : public std::runtime_error {
public:
    explicit CorePanic(std::string message)
        : std::runtime_error("CorePanic(" + message + ")"), _message(std::move(message))
    { }
    const std::string &message() const { return _message; }

private:
    std::string _message;
};

// The bridge could not make sense of a reply: an error for an operation that cannot fail, an
// unknown reply action, or bytes that do not decode.
class BridgeFailure final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The app ended before the core library's answer to a call came; the core still does the work.
class CallEnded final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace core
