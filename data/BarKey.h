#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace appdata {

// Ids of the keys of the phone's key bar: named keys, function keys, "sym:" symbols, "key:"
// user-made keys, "cmd:" saved commands and the tmux keys.
class BarKey final {
public:
    static const QStringList &defaults();
    static const QStringList &afterArrows();
    static const QStringList &defaultsBefore();
    static const QStringList &all();
    static const QStringList &tmuxIds();
    static const QString &symbols();

    static QString symbol(QChar c) { return QStringLiteral("sym:") + c; }
    static QString custom(const QString &id) { return QStringLiteral("key:") + id; }
    static QString command(const QString &id) { return QStringLiteral("cmd:") + id; }
    static bool isSymbol(const QString &id) { return id.startsWith(QLatin1String("sym:")); }
    static bool isCustom(const QString &id) { return id.startsWith(QLatin1String("key:")); }
    static bool isCommand(const QString &id) { return id.startsWith(QLatin1String("cmd:")); }
    static bool isTmux(const QString &id) { return tmuxIds().contains(id); }
    static bool isFunction(const QString &id);
    static QString after(const QString &id) { return id.mid(4); }
    static bool valid(const QString &id);
    // The bytes a tmux key sends: Ctrl-B, then the command letter.
    static QByteArray tmuxBytes(const QString &id);
    // A key sequence in the key-bar syntax (\xHH, \e \r \n \t \a \b \0 \\, ^A … ^Z, ^[ and ^?)
    // as 1 to 64 bytes; none when it is not valid.
    static std::optional<QByteArray> decodeKeySequence(const QString &text);
};

// A user-made key of the key bar.
class CustomBarKey final {
public:
    QString id; // never empty
    QString name;
    QString sequence;

    nlohmann::ordered_json toJson() const;
    static std::optional<CustomBarKey> fromJson(const nlohmann::json &value);
    bool operator==(const CustomBarKey &) const = default;
};

} // namespace appdata
