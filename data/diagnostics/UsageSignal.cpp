#include "data/diagnostics/UsageSignal.h"

#include "data/AppFolders.h"
#include "data/PrivateFiles.h"
#include "data/diagnostics/CrashReports.h"
#include "data/diagnostics/Product.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace product {

namespace {

// The same for every installation and day; only the secret and the day make an id.
constexpr char kIdPrefix[] = "quorvane-usage-id1:";
static_assert(sizeof kIdPrefix - 1 == 19);

QString newSecret()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toHex());
}

QString languageOf(const QString &code)
{
    const QString first = code.section(QRegularExpression(QStringLiteral("[-_]")), 0, 0);
    for (const char *known : {"en", "it", "es", "fr"})
        if (first == QLatin1String(known)) return first;
    return QStringLiteral("en");
}

} // namespace

UsageSignal &UsageSignal::shared()
{
    static UsageSignal *signal = new UsageSignal(QCoreApplication::instance());
    return *signal;
}

UsageSignal::UsageSignal(QObject *parent) : QObject(parent)
{
    stateFile = [] {
        return QDir(appdata::AppFolders::applicationSupport()).filePath(QStringLiteral("usage_signal.json"));
    };
    post = postJson;
    version = []() -> std::optional<QString> {
        if (const auto &info = AppInfo::loaded()) return info->wire();
        return std::nullopt;
    };
}

QCoro::Task<void> UsageSignal::load()
{
    if (_loaded) co_return;
    _loaded = true;
    {
        const auto read = readJsonObject(stateFile(), QStringLiteral("Usage statistics settings"));
        if (read && !_touched) {
            const QJsonObject &state = *read;
            const QJsonValue onValue = state.value(QLatin1String("on"));
            // An "on": false without "asked" is a refusal given already.
            _asked = state.value(QLatin1String("asked")).toBool(false) || (onValue.isBool() && !onValue.toBool());
            _on = _asked && onValue.toBool(false);
            if (_on) {
                static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
                const QString secret = state.value(QLatin1String("secret")).toString();
                if (hex.match(secret).hasMatch()) _secret = secret;
                const QJsonValue last = state.value(QLatin1String("last"));
                if (last.isDouble() && last.toDouble() == double(qint64(last.toDouble())))
                    _last = qint64(last.toDouble());
            }
        }
    }
    Q_EMIT changed();
}

QCoro::Task<void> UsageSignal::save()
{
    QJsonObject state{{QStringLiteral("on"), _on}, {QStringLiteral("asked"), _asked}};
    if (_secret) state.insert(QStringLiteral("secret"), *_secret);
    if (_last) state.insert(QStringLiteral("last"), QJsonValue(*_last));
    const QByteArray text = orderedJson(state, {"on", "asked", "secret", "last"});
    try {
        const QString file = stateFile();
        co_await appdata::PrivateFiles::writeBytes(file, text);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Usage statistics settings not saved: ") + QString::fromUtf8(e.what());
    }
}

QCoro::Task<void> UsageSignal::setEnabled(bool value)
{
    _touched = true;
    _asked = true;
    _on = value;
    if (!value) {
        _secret.reset();
        _last.reset();
    }
    Q_EMIT changed();
    co_await load();
    co_await save();
}

void UsageSignal::start(std::function<UsageFacts()> facts, std::function<QString()> serverUrl)
{
    _facts = std::move(facts);
    _serverUrl = std::move(serverUrl);
    resumed();
}

void UsageSignal::resumed()
{
    if (!_facts || !_serverUrl) return;
    maybeSend(_facts());
}

QJsonObject UsageSignal::bodyFor(qint64 day, const UsageFacts &facts, const QString &platform, const QString &secret,
                                 const QString &version)
{
    QByteArray input = QByteArray(kIdPrefix) + QByteArray::number(day) + ':' + QByteArray::fromHex(secret.toLatin1());
    const QString id = QString::fromLatin1(
        QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex().left(32));
    return QJsonObject{{QStringLiteral("id"), id},          {QStringLiteral("p"), platform},
                       {QStringLiteral("v"), version},      {QStringLiteral("l"), languageOf(facts.language)},
                       {QStringLiteral("a"), facts.linked}, {QStringLiteral("s"), 0}};
}

QByteArray UsageSignal::bodyBytes(const QJsonObject &body)
{
    return orderedJson(body, {"id", "p", "v", "l", "a", "s"});
}

QCoro::Task<bool> UsageSignal::maybeSend(UsageFacts facts)
{
    if (_busy) co_return false;
    co_await load();
    if (!_on) co_return false;
    const qint64 today = dayOf(now().toMSecsSinceEpoch());
    if (_last && *_last == today) co_return false;
    const std::optional<QString> wire = version ? version() : std::nullopt;
    if (!wire) co_return false;
    _busy = true;
    if (!_secret) _secret = newSecret();
    QJsonObject body = bodyFor(today, facts, QStringLiteral("linux"), *_secret, *wire);
    const qint64 since = _last ? today - *_last : 0;
    body.insert(QStringLiteral("s"), since >= 1 && since <= 31 ? since : 0);
    QString base = _serverUrl ? _serverUrl() : QString();
    if (base.endsWith(QLatin1Char('/'))) base.chop(1);
    bool accepted = false;
    try {
        const QString address = base + QStringLiteral("/api/v1/usage/ping");
        const QByteArray bytes = bodyBytes(body);
        const int status = co_await post(address, bytes);
        accepted = status != 429 && status < 500;
    } catch (const std::exception &) {
        accepted = false;
    }
    if (accepted && _on) {
        _last = today;
        co_await save();
        _busy = false;
        co_return true;
    }
    _busy = false;
    co_return false;
}

} // namespace product
