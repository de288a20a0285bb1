#pragma once

#include <stdexcept>
#include <string>

namespace zelvik::storage {

// A failure of a database or a private file. Its message is the text the caller passes on.
class StorageError : public std::runtime_error {
public:
    explicit StorageError(const std::string &message) : std::runtime_error(message) { }
};

// A database's own file, or one of the companions SQLite keeps beside it, is a symbolic link:
// never followed, and no sign of damage either.
class LinkedFileError final : public StorageError {
public:
    using StorageError::StorageError;
};

} // namespace zelvik::storage
