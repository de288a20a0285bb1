#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace vault {

class AppData;

// What the in-memory model needs of the store behind it: loading, writing the model back, and
// setting secrets aside and back. The vault store implements it over the core library; tests
// use fakes. Every operation may throw; AppData turns failures into retries and states.
class ModelStore {
public:
    virtual ~ModelStore() = default;

    // Fills a freshly made, empty model from every vault.
    virtual QCoro::Task<void> load(AppData &data) = 0;
    // Writes the model's changes; throws when the write failed.
    virtual QCoro::Task<void> save(AppData &data) = 0;
    // Reads every vault again into the live model; never throws.
    virtual QCoro::Task<void> reload(AppData &data) = 0;
    virtual QCoro::Task<void> forgetSecrets(AppData &data) = 0;
    virtual QCoro::Task<void> restoreSecrets(AppData &data) = 0;
    // The id an item is stored under, which is the id it loads with next time; none while it
    // has not been written (or for a store that keeps the model's own ids).
    virtual std::optional<QString> storedIdOf(const QString &key) const
    {
        Q_UNUSED(key);
        return std::nullopt;
    }
};

} // namespace vault
