#include "data/diagnostics/Product.h"

#include "core_api/modules/Product.h"
#include "data/AppFolders.h"
#include "data/PrivateFiles.h"
#include "data/diagnostics/Feedback.h"
#include "data/vault/SyncService.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>

#include <typeinfo>

namespace product {

namespace {

std::optional<AppInfo> &kept()
{
    static std::optional<AppInfo> info;
    return info;
}

ProductService *&currentService()
{
    static ProductService *service = nullptr;
    return service;
}

QString readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.read(65536));
}

QString notesPath()
{
    return QDir(appdata::AppFolders::applicationSupport()).filePath(QStringLiteral("product-notes.json"));
}

QString typeName(const std::exception &error) { return QString::fromLatin1(typeid(error).name()); }

} // namespace

QByteArray orderedJson(const QJsonObject &object, std::initializer_list<const char *> keys)
{
    QByteArray out("{");
    for (const char *key : keys) {
        if (!object.contains(QLatin1String(key))) continue;
        if (out.size() > 1) out += ',';
        // Each value alone through QJsonDocument, which escapes as JSON asks.
        const QByteArray value =
            QJsonDocument(QJsonArray{object.value(QLatin1String(key))}).toJson(QJsonDocument::Compact);
        out += '"';
        out += key;
        out += "\":";
        out += value.mid(1, value.size() - 2);
    }
    out += '}';
    return out;
}

std::optional<QJsonObject> readJsonObject(const QString &path, const QString &what)
{
    QFile file(path);
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << what + QStringLiteral(" not read: ") + file.errorString();
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug().noquote() << what + QStringLiteral(" not read: ") + error.errorString();
        return std::nullopt;
    }
    if (!document.isObject()) return std::nullopt;
    return document.object();
}

std::optional<std::pair<QString, int>> AppInfo::parseVersionFile(const QString &text)
{
    static const QRegularExpression line(QStringLiteral("^version:\\s*([0-9.]+)\\+([0-9]+)\\s*$"));
    for (const QString &each : text.split(QLatin1Char('\n'))) {
        const auto match = line.match(each);
        if (!match.hasMatch()) continue;
        bool ok = false;
        const int build = match.captured(2).toInt(&ok);
        if (ok) return std::pair{match.captured(1), build};
    }
    return std::nullopt;
}

std::function<QString()> &AppInfo::versionFile()
{
    static std::function<QString()> read = [] { return readFile(QStringLiteral(":/assets/version.txt")); };
    return read;
}

const std::optional<AppInfo> &AppInfo::loaded() { return kept(); }

AppInfo AppInfo::load()
{
    if (kept()) return *kept();
    const auto version = parseVersionFile(versionFile() ? versionFile()() : QString());
    if (!version) throw std::runtime_error("No version line");
    AppInfo info;
    info.version = version->first;
    info.build = version->second;
    info.osVersion = osLabel(readFile(QStringLiteral("/etc/os-release")));
    kept() = info;
    try {
        core::product::appInfoSet(info.wire().toStdString(), info.osVersion.toStdString());
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("App info not passed on: ") + QString::fromUtf8(e.what());
    }
    return info;
}

QString osLabel(const QString &osRelease)
{
    QString name, version;
    for (const QString &line : osRelease.split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        const QString key = line.left(eq).trimmed();
        if (key == QLatin1String("NAME")) name = value.section(QLatin1Char(' '), 0, 0);
        else if (key == QLatin1String("VERSION_ID")) version = value;
    }
    // Only what a label needs: letters, digits and a few marks, so that a strange file adds no
    // control characters to reports.
    static const QRegularExpression unfit(QStringLiteral("[^A-Za-z0-9._+-]"));
    name.remove(unfit);
    version.remove(unfit);
    if (name.isEmpty()) return QStringLiteral("Linux");
    return version.isEmpty() ? name : name + QLatin1Char(' ') + version;
}

int compareVersions(const QString &a, int buildA, const QString &b, int buildB)
{
    const QStringList left = a.split(QLatin1Char('.')), right = b.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const long long x = i < left.size() ? left[i].toLongLong() : 0;
        const long long y = i < right.size() ? right[i].toLongLong() : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return buildA == buildB ? 0 : (buildA < buildB ? -1 : 1);
}

QUrl downloadPage() { return QUrl(QStringLiteral("https://quorvane.com/download/")); }

std::optional<UpdateInfo> readRelease(const QString &answer, const AppInfo &app)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(answer.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) throw std::runtime_error("The release answer is not JSON");
    const QJsonValue release = document.object().value(QStringLiteral("release"));
    if (!release.isObject()) return std::nullopt;
    const QJsonObject r = release.toObject();
    const QJsonValue version = r.value(QStringLiteral("version")), build = r.value(QStringLiteral("build"));
    // An integer is a number without a fraction.
    const auto isInteger = [](const QJsonValue &v) { return v.isDouble() && v.toDouble() == double(v.toInteger()); };
    if (!version.isString() || !isInteger(build)) return std::nullopt;
    if (compareVersions(version.toString(), int(build.toInteger()), app.version, app.build) <= 0) return std::nullopt;
    UpdateInfo info{version.toString(), int(build.toInteger()), downloadPage(), false};
    const QJsonValue minimum = r.value(QStringLiteral("min_version"));
    const QJsonValue minBuild = r.value(QStringLiteral("min_build"));
    if (minimum.isString() && !minimum.toString().isEmpty())
        info.required = compareVersions(app.version, app.build, minimum.toString(),
                                        isInteger(minBuild) ? int(minBuild.toInteger()) : 0) < 0;
    return info;
}

QCoro::Task<ProductNotes> ProductNotes::read()
{
    ProductNotes notes;
    QFile file(notesPath());
    if (!file.exists()) co_return notes;
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << QStringLiteral("Notes not read: ") + file.errorString();
        co_return notes;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qDebug().noquote() << QStringLiteral("Notes not read: ") + error.errorString();
    else notes.values = document.object();
    co_return notes;
}

QCoro::Task<void> ProductNotes::save() const
{
    const QString path = notesPath();
    const QString text = QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact));
    try {
        co_await appdata::PrivateFiles::writeString(path, text);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Notes not saved: ") + QString::fromUtf8(e.what());
    }
}

ProductService::ProductService(std::function<bool()> linked, std::function<QString()> syncBase, QObject *parent)
    : QObject(parent), _linked(std::move(linked)), _syncBase(std::move(syncBase))
{
    currentService() = this;
}

ProductService::~ProductService()
{
    if (currentService() == this) currentService() = nullptr;
}

ProductService *ProductService::current() { return currentService(); }

std::function<QCoro::Task<QString>(QString, QString)> &ProductService::fetchRelease()
{
    static std::function<QCoro::Task<QString>(QString, QString)> fetch = [](QString base,
                                                                            QString platform) -> QCoro::Task<QString> {
        const std::string server = base.toStdString();
        const std::string name = platform.toStdString();
        const std::string answer = co_await core::product::releaseLatest(server, name);
        co_return QString::fromStdString(answer);
    };
    return fetch;
}

std::function<QCoro::Task<void>(QString, QString)> &ProductService::reportDevice()
{
    static std::function<QCoro::Task<void>(QString, QString)> report = [](QString token,
                                                                          QString name) -> QCoro::Task<void> {
        const std::string t = token.toStdString(), n = name.toStdString();
        co_await core::product::deviceReport(t, n);
    };
    return report;
}

std::function<QCoro::Task<void>(QString, QByteArray)> &ProductService::sendForm()
{
    static std::function<QCoro::Task<void>(QString, QByteArray)> send = [](QString base,
                                                                           QByteArray json) -> QCoro::Task<void> {
        const std::string server = base.toStdString(), text = json.toStdString();
        co_await core::product::feedbackSend(server, text);
    };
    return send;
}

QCoro::Task<void> ProductService::start()
{
    QPointer<ProductService> self(this);
    co_await reportVersion();
    if (self) co_await autoCheck();
}

QCoro::Task<void> ProductService::reportVersion()
{
    if (!_linked || !_linked()) co_return;
    QPointer<ProductService> self(this);
    try {
        const AppInfo app = AppInfo::load();
        const QString value = app.wire() + QLatin1Char(' ') + app.osVersion;
        ProductNotes *kept = co_await notes();
        if (!self || kept->values.value(QStringLiteral("reportedVersion")).toString() == value) co_return;
        const auto &report = reportDevice();
        co_await report(vault::SyncService::deviceToken(), vault::SyncService::deviceName());
        if (!self) co_return;
        kept->values.insert(QStringLiteral("reportedVersion"), value);
        co_await kept->save();
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Version not reported: ") + typeName(e);
    }
}

QCoro::Task<void> ProductService::send(const FeedbackDraft &form)
{
    const AppInfo app = AppInfo::load();
    const QString base = _syncBase ? _syncBase() : QString();
    const QByteArray json = form.toJsonText(app);
    QPointer<ProductService> self(this);
    const auto &sendText = sendForm();
    co_await sendText(base, json);
    if (self && onSent) onSent();
}

QCoro::Task<ProductNotes *> ProductService::notes()
{
    if (!_notes) {
        ProductNotes read = co_await ProductNotes::read();
        if (!_notes) _notes = std::move(read);
    }
    co_return &*_notes;
}

QCoro::Task<void> ProductService::check()
{
    if (_checking) co_return;
    _checking = true;
    _upToDate = false;
    _failed = false;
    Q_EMIT changed();
    QPointer<ProductService> self(this);
    try {
        const AppInfo app = AppInfo::load();
        const QString base = _syncBase ? _syncBase() : QString();
        const QString platform = app.platform;
        const auto &fetch = fetchRelease();
        const QString answer = co_await fetch(base, platform);
        if (!self) co_return;
        _release = readRelease(answer, app);
        _upToDate = !_release;
        ProductNotes *kept = co_await notes();
        if (!self) co_return;
        kept->values.insert(QStringLiteral("updateAnswer"), answer);
        co_await kept->save();
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Update check failed: ") + typeName(e);
        if (self) _failed = true;
    }
    if (!self) co_return;
    _checking = false;
    Q_EMIT changed();
}

QCoro::Task<void> ProductService::autoCheck()
{
    if (!_linked || !_linked()) co_return;
    QPointer<ProductService> self(this);
    ProductNotes *kept = co_await notes();
    if (!self) co_return;
    const QDateTime at = QDateTime::fromString(kept->values.value(QStringLiteral("updateCheckedAt")).toString(),
                                               Qt::ISODate);
    const QDateTime nowAt = now();
    if (!at.isValid() || at.secsTo(nowAt) >= 4 * 3600) {
        co_await check();
        if (!self) co_return;
        kept->values.insert(QStringLiteral("updateCheckedAt"), nowAt.toString(Qt::ISODate));
        co_await kept->save();
        co_return;
    }
    const QJsonValue answer = kept->values.value(QStringLiteral("updateAnswer"));
    if (_release || !answer.isString()) co_return;
    try {
        _release = readRelease(answer.toString(), AppInfo::load());
        if (_release) Q_EMIT changed();
    } catch (const std::exception &) { }
}

} // namespace product
