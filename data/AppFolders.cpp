#include "data/AppFolders.h"

#include "data/PrivateFiles.h"

#include <QDir>
#include <QStandardPaths>

#include <stdexcept>

#include <unistd.h>

namespace appdata {

namespace {

std::shared_ptr<PathProvider> &current()
{
    static std::shared_ptr<PathProvider> provider = std::make_shared<SystemPathProvider>();
    return provider;
}

} // namespace

std::optional<QString> SystemPathProvider::applicationSupport() const
{
    const QString overridden = qEnvironmentVariable(kSupportVariable);
    if (!overridden.isEmpty()) return QDir::cleanPath(overridden);
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

QString SystemPathProvider::documents() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// The system's temporary folder is shared by every user (and made owner-only at start-up, which
// must never reach the shared folder itself): the app keeps its temporary files in a folder of
// its own there, made with mode 0700 and used only while it is ours and not a link.
QString SystemPathProvider::temporary() const
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const QString folder = QDir(base).filePath(QStringLiteral("quorvane-") + QString::number(::geteuid()));
    return PrivateFiles::ownFolderSync(folder);
}

QString SystemPathProvider::downloads() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

std::optional<QString> ScopedPathProvider::applicationSupport() const
{
    auto path = _inner->applicationSupport();
    if (!path) return std::nullopt;
    if (path->endsWith(QLatin1Char('/'))) path->chop(1);
    return *path + _scope;
}

std::shared_ptr<PathProvider> AppFolders::provider() { return current(); }

void AppFolders::setProvider(std::shared_ptr<PathProvider> provider) { current() = std::move(provider); }

QString AppFolders::applicationSupport()
{
    const auto path = provider()->applicationSupport();
    if (!path) throw std::runtime_error("this system names no application-support folder");
    return *path;
}

} // namespace appdata
