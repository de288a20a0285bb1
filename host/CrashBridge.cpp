#include "host/CrashBridge.h"

#include "app/channels/MethodChannel.h"
#include "host/CrashHandler.h"
#include "host/HostChannel.h"
#include "host/HostStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QStringDecoder>

namespace host {

namespace {
constexpr char kEnabledKey[] = "CrashReports";
constexpr char kSinceKey[] = "CrashReportsSince";
constexpr int kMaxKeptAside = 20;
constexpr qint64 kMaxReportBytes = 2'000'000;
} // namespace

CrashBridge::CrashBridge(QString folder, QObject *parent) : QObject(parent), _folder(std::move(folder))
{
    CrashHandler::setCollecting(enabled());
}

QString CrashBridge::defaultFolder() { return HostStore::supportFolder() + QStringLiteral("/crash_native"); }

void CrashBridge::setUp(channels::BinaryMessenger *messenger)
{
    QPointer<CrashBridge> self(this);
    channels::MethodChannel(messenger, QStringLiteral("quorvane/crash"))
        .setMethodCallHandler([self](const channels::MethodCall &call, channels::MethodResult result) {
            if (!self) return result.success();
            if (call.method == QLatin1String("setEnabled")) {
                self->setEnabled(HostChannel::isBool(call.arguments) && call.arguments.toBool());
                return result.success();
            }
            if (call.method == QLatin1String("take")) {
                QVariantList reports;
                for (const QString &report : self->take()) reports.append(report);
                return result.success(reports);
            }
            result.notImplemented();
        });
}

void CrashBridge::removeFolder() const
{
    // A link in the folder's place is left alone: removing "its" reports would empty the folder
    // it leads to.
    if (QFileInfo(_folder).isSymLink()) return;
    QDir(_folder).removeRecursively();
}

bool CrashBridge::enabled() const
{
    return HostStore::settings()->value(kEnabledKey).toString() == QLatin1String("true");
}

void CrashBridge::setEnabled(bool on)
{
    auto settings = HostStore::settings();
    if (!on) {
        settings->setValue(kEnabledKey, false);
        CrashHandler::setCollecting(false);
        removeFolder();
        CrashHandler::recount();
        return;
    }
    // Crashes from before collection was turned on are never reported.
    if (!enabled()) {
        settings->setValue(kSinceKey, QDateTime::currentMSecsSinceEpoch());
        removeFolder();
        CrashHandler::recount();
    }
    settings->setValue(kEnabledKey, true);
    CrashHandler::makeFolder(_folder);
    CrashHandler::setCollecting(true);
}

QStringList CrashBridge::take()
{
    // Reports are read and removed only in a folder of our own, never through a link in its place.
    if (!enabled() || !CrashHandler::makeFolder(_folder)) return {};
    QDir folder(_folder);
    QStringList reports;
    const QStringList names = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QString path = folder.filePath(name);
        QFile file(path);
        QString text;
        bool readable = false;
        if (file.size() <= kMaxReportBytes && file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            auto decoder = QStringDecoder(QStringDecoder::Utf8);
            text = decoder(bytes);
            readable = !decoder.hasError() && file.error() == QFileDevice::NoError;
            file.close();
        }
        if (readable) {
            reports.append(text);
            QFile::remove(path);
            continue;
        }
        // Kept for a person to look at, never removed unseen. When the pile aside is full the
        // report stays where it is, and counts against the handler's bound.
        const QString aside = folder.filePath(QStringLiteral("unreadable"));
        if (CrashHandler::makeFolder(aside) && QDir(aside).entryList(QDir::Files).size() < kMaxKeptAside)
            QFile::rename(path, QDir(aside).filePath(name));
    }
    CrashHandler::recount();
    return reports;
}

} // namespace host
