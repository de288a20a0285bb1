#pragma once

// What the small sealed stores of this device (the connection history, the sealed texts)
// share: the SQLite file they keep in a folder the app names, and the store a run opened through
// its init operation.

#include "zelvik/vault/LocalKeyStore.h"
#include "zelvik/vault/SealedBox.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelvik::storage {
class SqliteDatabase;
}

namespace zelvik::vault {

// Opens `fileName` in `folder` (an absolute path without ".."), creating the folder and the file
// when missing, and runs `schema` on it. `what` names the store in messages ("the command
// history"). Throws with a message when the folder or file cannot be used.
std::unique_ptr<storage::SqliteDatabase> openSealedStoreFile(const std::filesystem::path &folder, const char *fileName,
                                                             const std::string &what,
                                                             const std::vector<std::string> &schema);

// The store this run opened; operations before the opening fail with "<what> is not open".
// Opening again (another folder, a new local key) replaces it. `Store` is made from a folder and
// its SealedBox and names its box with `kStoreName`.
template<class Store> class OpenedStore final {
public:
    explicit OpenedStore(std::string what) : _what(std::move(what)) { }

    void open(const std::string &path, const std::vector<uint8_t> &keyRef)
    {
        auto box = SealedBox::fromReference(LocalKeyStore::shared(), keyRef, Store::kStoreName);
        auto store = std::make_shared<Store>(path, std::move(box));
        std::lock_guard lock(_mutex);
        _store = std::move(store);
    }

    std::shared_ptr<Store> get()
    {
        std::lock_guard lock(_mutex);
        if (!_store) throw std::runtime_error(_what + " is not open");
        return _store;
    }

private:
    const std::string _what;
    std::mutex _mutex;
    std::shared_ptr<Store> _store;
};

} // namespace zelvik::vault
