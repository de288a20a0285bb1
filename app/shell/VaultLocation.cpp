#include "app/shell/VaultLocation.h"

#include "core_api/modules/Vault.h"
#include "data/AppFolders.h"
#include "data/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>

namespace shell {

bool VaultLocation::exists() const
{
    const QFileInfo file(databasePath);
    return file.exists() || file.isSymLink();
}

VaultLocation VaultLocation::in(const QString &folder)
{
    VaultLocation location;
    location.databasePath = QDir(folder).filePath(QStringLiteral("vault.db"));
    location.localKeyRef = [] { return core::vault::keychainLocalKeyRef(); };
    location.traces = enrolment::DeviceTraces::system(QDir(folder).absolutePath());
    return location;
}

VaultLocation VaultLocation::system()
{
    // Throws when the platform names no such folder.
    const QString folder = appdata::AppFolders::applicationSupport();
    // Made owner-only; throws when it cannot be made.
    appdata::PrivateFiles::dirSync(folder);
    return in(folder);
}

} // namespace shell
