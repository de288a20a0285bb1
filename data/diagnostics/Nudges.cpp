#include "data/diagnostics/Nudges.h"

#include "data/AppFolders.h"
#include "data/PrivateFiles.h"
#include "data/diagnostics/Product.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace product {

namespace {

std::optional<QDateTime> dateOf(const QJsonValue &value)
{
    if (!value.isString()) return std::nullopt;
    const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!date.isValid()) return std::nullopt;
    return date;
}

QJsonValue dateValue(const std::optional<QDateTime> &date)
{
    // Local time without a zone, as the file has always held it.
    return date ? QJsonValue(date->toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))) : QJsonValue();
}

int whole(const QJsonValue &value)
{
    return value.isDouble() && value.toDouble() == double(qint64(value.toDouble())) ? int(value.toDouble()) : 0;
}

bool olderThanDays(const std::optional<QDateTime> &date, const QDateTime &now, int days)
{
    return !date || date->addDays(days) <= now;
}

} // namespace

NudgeState NudgeState::fromJson(const QJsonValue &value)
{
    NudgeState state;
    if (!value.isObject()) return state;
    const QJsonObject o = value.toObject();
    state.firstUseAt = dateOf(o.value(QLatin1String("firstUseAt")));
    state.connections = whole(o.value(QLatin1String("connections")));
    state.surveyShownAt = dateOf(o.value(QLatin1String("surveyShownAt")));
    state.surveyCloses = whole(o.value(QLatin1String("surveyCloses")));
    state.feedbackSentAt = dateOf(o.value(QLatin1String("feedbackSentAt")));
    for (const QJsonValue &entry : o.value(QLatin1String("surveyQueue")).toArray()) {
        const QJsonObject e = entry.toObject();
        const QJsonValue id = e.value(QLatin1String("id"));
        if (!entry.isObject() || !id.isDouble() || id.toDouble() != double(qint64(id.toDouble())) ||
            !e.value(QLatin1String("body")).isObject())
            continue;
        state.surveyQueue.append(
            QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("body"), e.value(QLatin1String("body"))}});
    }
    return state;
}

QByteArray NudgeState::toJson() const
{
    const QJsonObject object{
        {QStringLiteral("firstUseAt"), dateValue(firstUseAt)},         {QStringLiteral("connections"), connections},
        {QStringLiteral("surveyShownAt"), dateValue(surveyShownAt)},   {QStringLiteral("surveyCloses"), surveyCloses},
        {QStringLiteral("feedbackSentAt"), dateValue(feedbackSentAt)}, {QStringLiteral("surveyQueue"), surveyQueue}};
    return orderedJson(object,
                       {"firstUseAt", "connections", "surveyShownAt", "surveyCloses", "feedbackSentAt", "surveyQueue"});
}

Nudges::Nudges(QObject *parent) : QObject(parent)
{
    file = [] { return QDir(appdata::AppFolders::applicationSupport()).filePath(QStringLiteral("nudges.json")); };
}

QCoro::Task<void> Nudges::load()
{
    // The read is done on this thread at once, so no call can come while it runs.
    if (_loaded) co_return;
    if (const auto stored = readJsonObject(file(), QStringLiteral("Nudges"))) _state = NudgeState::fromJson(*stored);
    _loaded = true;
    if (!_state.firstUseAt) {
        _state.firstUseAt = now();
        co_await save();
    }
}

QCoro::Task<void> Nudges::save()
{
    const QString path = file();
    const QByteArray bytes = _state.toJson();
    try {
        co_await appdata::PrivateFiles::writeBytes(path, bytes);
    } catch (const std::exception &) {
        // The state in memory stays; the next save writes it.
    }
}

QCoro::Task<void> Nudges::connectionWorked()
{
    co_await load();
    ++_state.connections;
    co_await save();
}

bool Nudges::surveyDue() const
{
    const QDateTime at = now();
    return _state.firstUseAt && _state.firstUseAt->addDays(7) <= at && _state.connections >= 5 &&
        _state.surveyCloses < 2 && !_failedThisRun && olderThanDays(_state.surveyShownAt, at, 90) &&
        olderThanDays(_state.feedbackSentAt, at, 90);
}

QCoro::Task<void> Nudges::surveyShown()
{
    co_await load();
    _state.surveyShownAt = now();
    co_await save();
}

QCoro::Task<void> Nudges::surveyClosed()
{
    ++_state.surveyCloses;
    co_await save();
}

QCoro::Task<void> Nudges::feedbackSent()
{
    co_await load();
    _state.feedbackSentAt = now();
    _state.surveyCloses = 0;
    co_await save();
}

QCoro::Task<int> Nudges::queueAnswer(QJsonObject body)
{
    co_await load();
    int id = 0;
    for (const QJsonValue &entry : _state.surveyQueue)
        id = std::max(id, entry.toObject().value(QLatin1String("id")).toInt());
    ++id;
    _state.surveyQueue.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("body"), body}});
    while (_state.surveyQueue.size() > kMaxQueued) _state.surveyQueue.removeFirst();
    co_await save();
    co_return id;
}

QCoro::Task<void> Nudges::addToAnswer(int id, QString text)
{
    for (qsizetype i = 0; i < _state.surveyQueue.size(); ++i) {
        QJsonObject entry = _state.surveyQueue.at(i).toObject();
        if (entry.value(QLatin1String("id")).toInt() != id) continue;
        QJsonObject body = entry.value(QLatin1String("body")).toObject();
        body.insert(QStringLiteral("message"), text);
        entry.insert(QStringLiteral("body"), body);
        _state.surveyQueue.replace(i, entry);
    }
    co_await save();
}

QCoro::Task<void> Nudges::answerDone(int id)
{
    for (qsizetype i = _state.surveyQueue.size() - 1; i >= 0; --i)
        if (_state.surveyQueue.at(i).toObject().value(QLatin1String("id")).toInt() == id)
            _state.surveyQueue.removeAt(i);
    co_await save();
}

} // namespace product
