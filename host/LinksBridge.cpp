#include "host/LinksBridge.h"

#include "app/channels/MethodChannel.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QProcess>
#include <QUrl>

#include <sys/statvfs.h>

namespace host {

namespace {

constexpr qsizetype kMaxLinkLength = 8192;

// Runs xdg-mime and hands its trimmed output, or nothing when it failed, to `done`.
void xdgMime(QObject *context, const QStringList &arguments, std::function<void(std::optional<QString>)> done)
{
    auto *process = new QProcess(context);
    QObject::connect(process, &QProcess::finished, context, [process, done](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status != QProcess::NormalExit || code != 0) return done(std::nullopt);
        done(QString::fromUtf8(process->readAllStandardOutput()).trimmed());
    });
    QObject::connect(process, &QProcess::errorOccurred, context, [process, done](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        process->deleteLater();
        done(std::nullopt);
    });
    process->start(QStringLiteral("xdg-mime"), arguments);
}

void sshDefault(QObject *context, std::function<void(bool)> done)
{
    xdgMime(context, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/ssh")},
            [done](std::optional<QString> out) { done(out && *out == QLatin1String(LinksBridge::kDesktopFile)); });
}

} // namespace

LinksBridge::LinksBridge(QObject *parent) : QObject(parent) { }

bool LinksBridge::accepts(const QString &link)
{
    if (link.size() > kMaxLinkLength) return false;
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("quorvane") || scheme == QLatin1String("ssh")) return true;
    return scheme == QLatin1String("https") && url.host() == QLatin1String(kWebHost);
}

bool LinksBridge::deliver(const QString &link)
{
    if (!accepts(link)) return false;
    _pending.append(link);
    if (!_channel) return true;
    QPointer<LinksBridge> self(this);
    _channel->send(QStringLiteral("link"), link, [self, link](std::optional<QVariant> reply) {
        if (self && reply && HostChannel::isBool(*reply) && reply->toBool()) self->_pending.removeAll(link);
    });
    return true;
}

void LinksBridge::setUp(channels::BinaryMessenger *messenger)
{
    _channel.emplace(messenger, QStringLiteral("quorvane/links"));
    QPointer<LinksBridge> self(this);
    channels::MethodChannel(messenger, _channel->name())
        .setMethodCallHandler([self](const channels::MethodCall &call, channels::MethodResult result) {
            const QString &method = call.method;
            if (method == QLatin1String("takeLinks")) {
                QVariantList links;
                if (self) {
                    for (const QString &link : std::exchange(self->_pending, {})) links.append(link);
                }
                return result.success(links);
            }
            QObject *context = self ? static_cast<QObject *>(self) : QCoreApplication::instance();
            if (method == QLatin1String("sshDefault")) {
                sshDefault(context, [result](bool yes) { result.success(yes); });
                return;
            }
            if (method == QLatin1String("makeSshDefault")) {
                if (const auto message = notInstalledMessage())
                    return result.error(QStringLiteral("notInstalled"), *message);
                xdgMime(
                    context,
                    {QStringLiteral("default"), QLatin1String(kDesktopFile), QStringLiteral("x-scheme-handler/ssh")},
                    [context, result](std::optional<QString> out) {
                        if (!out)
                            return result.error(QStringLiteral("declined"),
                                                QStringLiteral("xdg-mime could not set the default handler"));
                        sshDefault(context, [result](bool yes) { result.success(yes); });
                    });
                return;
            }
            result.notImplemented();
        });
}

QString LinksBridge::notInstalledText(const QString &language)
{
    const QString code = language.left(2);
    if (code == QLatin1String("it"))
        return QStringLiteral("sposta Quorvane nella cartella Applicazioni e aprilo da lì.");
    if (code == QLatin1String("fr"))
        return QStringLiteral("placez Quorvane dans le dossier Applications et ouvrez-le depuis là.");
    if (code == QLatin1String("es"))
        return QStringLiteral("mueve Quorvane a la carpeta Aplicaciones y ábrelo desde allí.");
    return QStringLiteral("move Quorvane to the Applications folder and open it from there.");
}

std::optional<QString> LinksBridge::notInstalledMessage()
{
    struct statvfs info { };
    const QByteArray dir = QCoreApplication::applicationDirPath().toLocal8Bit();
    if (statvfs(dir.constData(), &info) != 0 || !(info.f_flag & ST_RDONLY)) return std::nullopt;
    const QStringList languages = QLocale::system().uiLanguages();
    return notInstalledText(languages.isEmpty() ? QStringLiteral("en") : languages.constFirst());
}

} // namespace host
