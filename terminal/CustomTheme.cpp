#include "terminal/CustomTheme.h"

#include "terminal/ThemeImportException.h"

#include "data/vault/CustomTheme.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace terminal {
namespace {

using Json = nlohmann::ordered_json;

constexpr qsizetype maxImportChars = 65536;
constexpr qsizetype maxNameChars = 60;

QString hexByte(double channel)
{
    const int v = std::clamp(int(std::lround(channel * 255)), 0, 255);
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0'));
}

QColor colourField(const Json &map, const char *key)
{
    auto it = map.find(key);
    if (it == map.end() || !it->is_string()) throw ThemeFormatError(QString::fromLatin1(key));
    auto colour = custom_theme::parseColour(QString::fromStdString(it->get<std::string>()));
    if (!colour) throw ThemeFormatError(QString::fromLatin1(key));
    return *colour;
}

} // namespace

namespace custom_theme {

QString colourHex(const QColor &c)
{
    QString text = QLatin1Char('#') + hexByte(c.redF()) + hexByte(c.greenF()) + hexByte(c.blueF());
    if (c.alphaF() < 0.999) text += hexByte(c.alphaF());
    return text;
}

std::optional<QColor> parseColour(const QString &text)
{
    const auto canonical = vault::CustomTheme::canonicalColour(text);
    if (!canonical) return std::nullopt;
    const QString hex = canonical->mid(1);
    const uint v = hex.toUInt(nullptr, 16);
    if (hex.size() == 8) return QColor(int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
    return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
}

Json themeToJson(const TerminalTheme &t)
{
    Json map = Json::object();
    map["name"] = t.name.toStdString();
    map["background"] = colourHex(t.background).toStdString();
    map["foreground"] = colourHex(t.foreground).toStdString();
    map["cursor"] = colourHex(t.cursor).toStdString();
    map["selection"] = colourHex(t.selection).toStdString();
    if (t.input) map["input"] = colourHex(*t.input).toStdString();
    Json palette = Json::array();
    for (const QColor &c : t.palette) palette.push_back(colourHex(c).toStdString());
    map["palette"] = std::move(palette);
    return map;
}

TerminalTheme themeFromJson(const Json &map)
{
    if (!map.is_object()) throw ThemeFormatError(QStringLiteral("name"));
    TerminalTheme t;
    auto name = map.find("name");
    if (name == map.end() || !name->is_string()) throw ThemeFormatError(QStringLiteral("name"));
    const QString trimmed = QString::fromStdString(name->get<std::string>()).trimmed();
    if (trimmed.isEmpty()) throw ThemeFormatError(QStringLiteral("name"));
    t.name = trimmed.left(maxNameChars);
    auto palette = map.find("palette");
    if (palette == map.end() || !palette->is_array() || palette->size() != 16)
        throw ThemeFormatError(QStringLiteral("palette"));
    for (size_t i = 0; i < 16; ++i) {
        const Json &entry = (*palette)[i];
        if (!entry.is_string()) throw ThemeFormatError(QStringLiteral("palette"));
        auto colour = parseColour(QString::fromStdString(entry.get<std::string>()));
        if (!colour) throw ThemeFormatError(QStringLiteral("palette"));
        t.palette[i] = *colour;
    }
    t.background = colourField(map, "background");
    t.foreground = colourField(map, "foreground");
    t.cursor = colourField(map, "cursor");
    t.selection = colourField(map, "selection");
    auto input = map.find("input");
    if (input != map.end() && !input->is_null()) t.input = colourField(map, "input");
    return t;
}

QString exportTheme(const TerminalTheme &theme)
{
    Json file = Json::object();
    file["format"] = "quorvane-theme";
    file["version"] = 1;
    const Json map = themeToJson(theme);
    for (auto &[key, value] : map.items()) file[key] = value;
    return QString::fromStdString(file.dump(2));
}

QString themeFileName(const TerminalTheme &theme)
{
    QString kept;
    for (QChar c : theme.name) {
        const char16_t u = c.unicode();
        const bool ascii = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (ascii || u == '_' || u == '-' || u == ' ') kept.append(c);
    }
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    kept = kept.trimmed().replace(blanks, QStringLiteral("-"));
    if (kept.isEmpty()) kept = QStringLiteral("theme");
    return kept + QStringLiteral(".json");
}

TerminalTheme importTheme(const QString &text)
{
    if (text.size() > maxImportChars) throw ThemeImportException(ThemeImportError::tooLarge);
    Json doc = Json::parse(text.trimmed().toStdString(), nullptr, false);
    if (doc.is_discarded()) throw ThemeImportException(ThemeImportError::notJson);
    if (doc.is_array() && doc.size() == 1) doc = Json(doc[0]);
    if (!doc.is_object()) throw ThemeImportException(ThemeImportError::notTheme);
    auto version = doc.find("version");
    const bool integerVersion = version != doc.end() && version->is_number_integer();
    if (doc.contains("format")) {
        const Json &format = doc["format"];
        if (!format.is_string() || format.get<std::string>() != "quorvane-theme" || !integerVersion ||
            version->get<int64_t>() < 1)
            throw ThemeImportException(ThemeImportError::notTheme);
    }
    if (integerVersion && version->get<int64_t>() > 1) throw ThemeImportException(ThemeImportError::newer);
    if (!doc.contains("format") && !doc.contains("palette") && !doc.contains("background"))
        throw ThemeImportException(ThemeImportError::notTheme);
    try {
        return themeFromJson(doc);
    } catch (const ThemeFormatError &e) {
        throw ThemeImportException(ThemeImportError::missing, e.field());
    }
}

TerminalTheme copyTheme(const TerminalTheme &theme, const ThemeEdit &edit)
{
    TerminalTheme t = theme;
    if (edit.name) t.name = *edit.name;
    if (edit.background) t.background = *edit.background;
    if (edit.foreground) t.foreground = *edit.foreground;
    if (edit.cursor) t.cursor = *edit.cursor;
    if (edit.selection) t.selection = *edit.selection;
    if (edit.palette) t.palette = *edit.palette;
    if (edit.input) t.input = *edit.input;
    if (edit.clearInput) t.input.reset();
    return t;
}

} // namespace custom_theme

} // namespace terminal
