#include "mobile/shell/GroupFolds.h"

#include "data/AppFolders.h"
#include "data/PrivateFiles.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <exception>

namespace mobile {

namespace {
std::function<void(const QString &)> &log()
{
    static std::function<void(const QString &)> current = [](const QString &line) { qDebug().noquote() << line; };
    return current;
}
} // namespace

GroupFolds &GroupFolds::shared()
{
    static GroupFolds folds;
    return folds;
}

QString GroupFolds::file()
{
    return QDir(appdata::AppFolders::applicationSupport()).filePath(QStringLiteral("group-folds.json"));
}

void GroupFolds::setLog(std::function<void(const QString &)> next)
{
    log() = next ? std::move(next) : [](const QString &line) { qDebug().noquote() << line; };
}

void GroupFolds::load()
{
    _keys.clear();
    QFile input(file());
    if (!input.exists()) {
        Q_EMIT changed();
        return;
    }
    if (!input.open(QIODevice::ReadOnly)) {
        log()(QStringLiteral("Folds not read: ") + input.errorString());
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(input.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        log()(QStringLiteral("Folds not read: ") +
              (error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not a list")));
        return;
    }
    for (const QJsonValue &value : document.array())
        if (value.isString() && !_keys.contains(value.toString())) _keys << value.toString();
    Q_EMIT changed();
}

void GroupFolds::set(const QString &key, bool closed)
{
    if (closed == _keys.contains(key)) return;
    if (closed) _keys << key;
    else _keys.removeAll(key);
    Q_EMIT changed();
    try {
        appdata::PrivateFiles::writeBytesSync(
            file(), QJsonDocument(QJsonArray::fromStringList(_keys)).toJson(QJsonDocument::Compact));
    } catch (const std::exception &error) {
        log()(QStringLiteral("Folds not saved: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace mobile
