#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace shell {

// What this device keeps of its own beside the vault database: command history, recordings,
// file history and assistant answers, each a folder next to the vault file. They belong to the
// device, not to the vault, so setting a vault aside takes them along and bringing it back
// returns them.
class DeviceTraces final {
public:
    explicit DeviceTraces(QString folder = {}) : _folder(std::move(folder)) { }

    // The folder names, in the order they are checked.
    static const QStringList &names();
    // The trace folders that exist.
    QStringList kept() const;
    bool anyKept() const { return !kept().isEmpty(); }
    // Moves every kept trace folder into `destination` (made when missing). Throws
    // std::runtime_error naming the folder that could not be moved; what moved stays moved.
    void moveInto(const QString &destination) const;
    // Deletes every trace folder; answers the folders that could not be deleted.
    QStringList remove() const;
    // When exactly one set-aside copy of the vault at `databasePath` (a folder in
    // "<databasePath>.aside/" without a vault file but with a "traces" folder) holds traces,
    // moves them back next to the vault. A trace folder that already exists here is left alone.
    static void takeBack(const QString &databasePath);

private:
    QString _folder;
};

// Where this device's vault lives, for the whole run of the process.
struct VaultLocation {
    // "<application support>/vault.db".
    QString databasePath;
    // The local key reference of the system keyring (the core's vault.keychainLocalKeyRef).
    std::function<QCoro::Task<std::vector<uint8_t>>()> localKeyRef;
    DeviceTraces traces;

    // Something is at the vault's name, as the core sees it: a link there (which it refuses to
    // follow, naming it) counts, so that the app never offers to make a vault over it.
    bool exists() const;
    // The application-support folder (made owner-only when missing) and the vault in it.
    // Throws when there is no such folder or it cannot be made.
    static VaultLocation system();
    // A location in `folder`, with the core's local key reference.
    static VaultLocation in(const QString &folder);
};

} // namespace shell
