#include "mobile/shell/PhonePrefs.h"

#include "app/sessions/TerminalLook.h"
#include "data/AppFolders.h"
#include "data/PrivateFiles.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <exception>
#include <stdexcept>

namespace mobile {

namespace {

std::function<void(const QString &)> &logHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

void log(const QString &text)
{
    if (logHook()) logHook()(text);
    else qDebug().noquote() << text;
}

} // namespace

PhonePrefs::PhonePrefs(app::TerminalLook &look, QString file)
    : _look(look), _file(file.isEmpty() ? defaultFile() : std::move(file))
{ }

PhonePrefs::~PhonePrefs() { QObject::disconnect(_listening); }

QString PhonePrefs::defaultFile()
{
    return appdata::AppFolders::applicationSupport() + QStringLiteral("/terminal-appearance.json");
}

void PhonePrefs::setLog(std::function<void(const QString &)> hook) { logHook() = std::move(hook); }

void PhonePrefs::load()
{
    if (_loaded) return;
    try {
        apply();
    } catch (const std::exception &error) {
        log(QStringLiteral("Appearance not read: ") + QString::fromUtf8(error.what()));
    }
    _last = encode();
    _loaded = true;
    _listening = QObject::connect(&_look.lookNotifier(), &app::Notifier::changed, [this] { changed(); });
}

void PhonePrefs::apply()
{
    QFile in(_file);
    if (!in.exists()) return;
    if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error(in.errorString().toStdString());
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(in.readAll(), &error);
    if (error.error != QJsonParseError::NoError) throw std::runtime_error(error.errorString().toStdString());
    if (!document.isObject()) throw std::runtime_error("not a JSON object");
    const QJsonObject object = document.object();
    const bool older = object.value(QStringLiteral("v")).toDouble(-1) != 2;

    terminal::TerminalFont font = _look.font();
    const QJsonValue family = object.value(QStringLiteral("family"));
    if (family.isString() && !(older && family.toString() == QStringLiteral("Source Code Pro")))
        font.family = family.toString();
    const QJsonValue size = object.value(QStringLiteral("size"));
    if (size.isDouble() && size.toDouble() > 0) font.size = size.toDouble();
    _look.setFont(font);

    const QJsonValue theme = object.value(QStringLiteral("theme"));
    if (!theme.isString()) return;
    const QString name = theme.toString();
    if (name.isEmpty() || (older && name == QStringLiteral("Quorvane Dark"))) return;
    for (const terminal::TerminalTheme &candidate : _look.themes()) {
        if (candidate.name == name) {
            _look.setTheme(candidate);
            return;
        }
    }
    // A theme of the user's that is not here yet: taken once it syncs in.
    _wanted = name;
    _look.wantTheme(name);
}

QString PhonePrefs::encode() const
{
    // Keys in the order the file has always had them.
    return QStringLiteral("{\"size\":%1,\"family\":%2,\"theme\":%3,\"v\":2}")
        .arg(QString::number(_look.font().size),
             QString::fromUtf8(
                 QJsonDocument(QJsonObject{{QStringLiteral("f"), _look.font().family}}).toJson(QJsonDocument::Compact))
                 .mid(5)
                 .chopped(1),
             QString::fromUtf8(
                 QJsonDocument(QJsonObject{{QStringLiteral("t"), _look.theme().name}}).toJson(QJsonDocument::Compact))
                 .mid(5)
                 .chopped(1));
}

void PhonePrefs::changed()
{
    if (!_loaded) return;
    const QString text = encode();
    if (text == _last) return;
    _last = text;
    try {
        appdata::PrivateFiles::writeBytesSync(_file, text.toUtf8());
    } catch (const std::exception &error) {
        log(QStringLiteral("Appearance not saved: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace mobile
