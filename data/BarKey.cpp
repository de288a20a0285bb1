#include "data/BarKey.h"

#include <nlohmann/json.hpp>

#include <QHash>

namespace appdata {

const QString &BarKey::symbols()
{
    static const QString order = QStringLiteral("|/-~\\$_:*&\"'");
    return order;
}

const QStringList &BarKey::afterArrows()
{
    static const QStringList ids{"sym:|",  "sym:/", "sym:~", "sym:-", "alt",    "sym:_", "sym:$",
                                 "sym:\\", "sym::", "sym:*", "sym:&", "sym:\"", "sym:'"};
    return ids;
}

const QStringList &BarKey::defaults()
{
    static const QStringList ids = QStringList{"esc", "ctrl", "tab", "left", "down", "up", "right"} + afterArrows();
    return ids;
}

const QStringList &BarKey::defaultsBefore()
{
    static const QStringList ids = [] {
        QStringList list{"esc", "tab", "ctrl", "alt", "left", "down", "up", "right"};
        for (const QChar c : symbols()) list << symbol(c);
        return list;
    }();
    return ids;
}

const QStringList &BarKey::all()
{
    static const QStringList ids = [] {
        QStringList list{"esc", "tab", "ctrl", "alt", "left", "down", "up", "right", "home", "end", "pgup", "pgdn"};
        for (const QChar c : symbols()) list << symbol(c);
        for (int n = 1; n <= 12; ++n) list << QStringLiteral("f%1").arg(n);
        return list;
    }();
    return ids;
}

const QStringList &BarKey::tmuxIds()
{
    static const QStringList ids{"tmux:prefix",      "tmux:new",       "tmux:split-right",
                                 "tmux:split-down",  "tmux:next-pane", "tmux:next-window",
                                 "tmux:prev-window", "tmux:zoom",      "tmux:detach"};
    return ids;
}

bool BarKey::isFunction(const QString &id)
{
    for (int n = 1; n <= 12; ++n)
        if (id == QStringLiteral("f%1").arg(n)) return true;
    return false;
}

bool BarKey::valid(const QString &id)
{
    if (isCommand(id) || isCustom(id)) return !after(id).isEmpty();
    return all().contains(id) || isTmux(id);
}

QByteArray BarKey::tmuxBytes(const QString &id)
{
    static const QHash<QString, char> commands{
        {"tmux:new", 'c'},         {"tmux:split-right", '%'}, {"tmux:split-down", '"'}, {"tmux:next-pane", 'o'},
        {"tmux:next-window", 'n'}, {"tmux:prev-window", 'p'}, {"tmux:zoom", 'z'},       {"tmux:detach", 'd'}};
    if (id == QLatin1String("tmux:prefix")) return QByteArray(1, '\x02');
    if (!commands.contains(id)) return {};
    return QByteArray(1, '\x02') + commands.value(id);
}

std::optional<QByteArray> BarKey::decodeKeySequence(const QString &text)
{
    constexpr int kLongest = 64;
    const QList<uint> codes = text.toUcs4();
    QByteArray out;
    const auto append = [&](const QByteArray &bytes) {
        out += bytes;
        return out.size() <= kLongest;
    };
    const auto utf8 = [](uint c) { return QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1).toUtf8(); };
    const auto hexDigit = [](uint c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const uint c = codes[i];
        if (c == '\\') {
            if (i + 1 >= codes.size()) return std::nullopt;
            const uint next = codes[++i];
            char byte = 0;
            switch (next) {
            case 'x': {
                if (i + 2 >= codes.size() || !hexDigit(codes[i + 1]) || !hexDigit(codes[i + 2])) return std::nullopt;
                byte = char(
                    QString::fromUcs4(reinterpret_cast<const char32_t *>(&codes[i + 1]), 2).toUInt(nullptr, 16));
                i += 2;
                break;
            }
            case 'e':
                byte = 27;
                break;
            case 'r':
                byte = 13;
                break;
            case 'n':
                byte = 10;
                break;
            case 't':
                byte = 9;
                break;
            case 'a':
                byte = 7;
                break;
            case 'b':
                byte = 8;
                break;
            case '0':
                byte = 0;
                break;
            case '\\':
                byte = 92;
                break;
            default:
                return std::nullopt;
            }
            if (!append(QByteArray(1, byte))) return std::nullopt;
        } else if (c == '^' && i + 1 < codes.size()) {
            const uint next = codes[++i];
            QByteArray bytes;
            if (next >= 'A' && next <= 'Z') bytes = QByteArray(1, char(next - 'A' + 1));
            else if (next >= 'a' && next <= 'z') bytes = QByteArray(1, char(next - 'a' + 1));
            else if (next == '[') bytes = QByteArray(1, char(27));
            else if (next == '?') bytes = QByteArray(1, char(127));
            else bytes = utf8(c) + utf8(next);
            if (!append(bytes)) return std::nullopt;
        } else if (!append(utf8(c))) {
            return std::nullopt;
        }
    }
    if (out.isEmpty()) return std::nullopt;
    return out;
}

nlohmann::ordered_json CustomBarKey::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = id.toStdString();
    json["name"] = name.toStdString();
    json["sequence"] = sequence.toStdString();
    return json;
}

std::optional<CustomBarKey> CustomBarKey::fromJson(const nlohmann::json &value)
{
    if (!value.is_object()) return std::nullopt;
    const auto text = [&](const char *key) -> std::optional<QString> {
        const auto it = value.find(key);
        if (it == value.end() || !it->is_string()) return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    const auto id = text("id"), name = text("name"), sequence = text("sequence");
    if (!id || !name || !sequence || id->isEmpty()) return std::nullopt;
    return CustomBarKey{*id, *name, *sequence};
}

} // namespace appdata
