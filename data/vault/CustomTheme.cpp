#include "data/vault/CustomTheme.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

namespace vault {

std::optional<QString> CustomTheme::canonicalColour(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^#?([0-9a-fA-F]{6}|[0-9a-fA-F]{8}|[0-9a-fA-F]{3})$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    QString digits = match.captured(1).toLower();
    if (digits.size() == 3) digits = QString(digits[0]) + digits[0] + digits[1] + digits[1] + digits[2] + digits[2];
    // An alpha of ff is opaque and written without its pair.
    if (digits.size() == 8 && digits.endsWith(QLatin1String("ff"))) digits.chop(2);
    return QLatin1Char('#') + digits;
}

Json CustomTheme::toVaultJson() const
{
    Json json = Json::object();
    json["background"] = JsonFields::text(background);
    json["foreground"] = JsonFields::text(foreground);
    json["cursor"] = JsonFields::text(cursor);
    json["selection"] = JsonFields::text(selection);
    if (input) json["input"] = JsonFields::text(*input);
    json["palette"] = JsonFields::textList(palette);
    json["label"] = JsonFields::text(name);
    json["input"] = JsonFields::optText(input);
    return json;
}

std::optional<CustomTheme> CustomTheme::fromVault(const QString &id, const Json &map)
{
    const auto label = JsonFields::looseString(map, "label");
    if (!label || label->trimmed().isEmpty()) return std::nullopt;
    CustomTheme theme;
    theme.id = id;
    theme.name = label->trimmed().left(60);
    const Json *palette = JsonFields::find(map, "palette");
    if (!palette || !palette->is_array() || palette->size() != 16) return std::nullopt;
    for (const Json &entry : *palette) {
        if (!entry.is_string()) return std::nullopt;
        const auto colour = canonicalColour(QString::fromStdString(entry.get<std::string>()));
        if (!colour) return std::nullopt;
        theme.palette << *colour;
    }
    const auto read = [&](const char *key, QString &out) {
        const auto text = JsonFields::looseString(map, key);
        const auto colour = text ? canonicalColour(*text) : std::nullopt;
        if (colour) out = *colour;
        return colour.has_value();
    };
    if (!read("background", theme.background) || !read("foreground", theme.foreground) ||
        !read("cursor", theme.cursor) || !read("selection", theme.selection))
        return std::nullopt;
    if (const Json *input = JsonFields::find(map, "input"); input && !input->is_null()) {
        const auto colour = input->is_string() ? canonicalColour(QString::fromStdString(input->get<std::string>()))
                                               : std::nullopt;
        if (!colour) return std::nullopt;
        theme.input = colour;
    }
    return theme;
}

QString CustomTheme::uniqueThemeName(const QString &name, const QStringList &taken)
{
    const auto isTaken = [&](const QString &candidate) { return taken.contains(candidate, Qt::CaseInsensitive); };
    QString candidate = name.trimmed();
    if (candidate.isEmpty()) candidate = QStringLiteral("Theme");
    if (!isTaken(candidate)) return candidate;
    static const QRegularExpression numbered(QStringLiteral(" \\d+$"));
    const QString base = QString(candidate).remove(numbered);
    for (int n = 2;; ++n) {
        const QString next = base + QLatin1Char(' ') + QString::number(n);
        if (!isTaken(next)) return next;
    }
}

} // namespace vault
