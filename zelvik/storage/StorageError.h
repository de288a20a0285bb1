#pragma once

#include <stdexcept>
#include <string>

namespace zelvik::storage {

// A failure of a database or a private file. Its message is the text the caller passes on.
class StorageError : public std::runtime_error {
public:
    explicit StorageError(const std::string &message) : std::runtime_error(message) { }
};

} // namespace zelvik::storage
