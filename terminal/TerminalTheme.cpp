#include "terminal/TerminalTheme.h"

#include "terminal/ColourMath.h"
#include "terminal/ThemeLoadError.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <mutex>

namespace terminal {
namespace {

QColor rgb(uint32_t v, int alpha = 255)
{
    return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF), alpha);
}

// The 6x6x6 cube levels of xterm's 256-colour table.
int cubeLevel(int k) { return k == 0 ? 0 : 55 + 40 * k; }

TerminalTheme makeDefault()
{
    TerminalTheme t;
    t.name = QStringLiteral("Quorvane Slate");
    t.background = rgb(0x222932);
    t.foreground = rgb(0xE9CFA6);
    t.cursor = rgb(0xE8B56F);
    t.selection = rgb(0x556880, 153);
    const uint32_t palette[16] = {0x343C46, 0xD08A88, 0xA0BB8F, 0xD3A97C, 0x8EABD0, 0xB89DC6, 0x83B6B6, 0xC0C5C7,
                                  0x8E98A3, 0xDE9F9D, 0xB4CDA4, 0xE0C99C, 0xA8BFDC, 0xCBB4D6, 0x9DCACA, 0xE7EAEB};
    for (int i = 0; i < 16; ++i) t.palette[size_t(i)] = rgb(palette[i]);
    return t;
}

std::vector<uint8_t> rgbBytes(const QColor &c) { return {uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())}; }

// The asset's colour text: the first character is dropped whatever it is; nine characters in
// all are RRGGBBAA, any other length RRGGBB.
QColor assetColour(const nlohmann::json &value, const char *key)
{
    if (!value.is_string()) throw ThemeLoadError(std::string("theme colour \"") + key + "\" is not a text");
    const std::string text = value.get<std::string>();
    if (text.size() < 2) throw ThemeLoadError(std::string("theme colour \"") + key + "\" is empty");
    const QString hex = QString::fromStdString(text.substr(1));
    bool ok = false;
    const qulonglong v = hex.toULongLong(&ok, 16);
    if (!ok || v > 0xFFFFFFFFull)
        throw ThemeLoadError(std::string("theme colour \"") + key + "\" is not a number: " + text);
    if (text.size() == 9)
        return QColor(int((v >> 24) & 0xFF), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
    return rgb(uint32_t(v));
}

const nlohmann::json &member(const nlohmann::json &object, const char *key)
{
    auto it = object.find(key);
    if (it == object.end()) throw ThemeLoadError(std::string("theme has no \"") + key + "\"");
    return *it;
}

} // namespace

QColor TerminalTheme::resolve(uint32_t code, const QColor &fallback) const
{
    if (code == 0) return fallback;
    if ((code >> 24) == 0xFF) return rgb(code);
    const int n = int(code & 0xFF);
    if (n < 16) return palette[size_t(n)];
    if (n <= 231) {
        const int m = n - 16;
        return QColor(cubeLevel(m / 36), cubeLevel((m / 6) % 6), cubeLevel(m % 6));
    }
    const int grey = 8 + 10 * (n - 232);
    return QColor(grey, grey, grey);
}

const TerminalTheme &TerminalTheme::defaultTheme()
{
    static const TerminalTheme theme = makeDefault();
    return theme;
}

TerminalTheme::CoreColours TerminalTheme::coreColours() const
{
    CoreColours c{rgbBytes(foreground), rgbBytes(background), rgbBytes(cursor), {}};
    c.palette.reserve(48);
    for (const QColor &p : palette) {
        const auto bytes = rgbBytes(p);
        c.palette.insert(c.palette.end(), bytes.begin(), bytes.end());
    }
    return c;
}

namespace terminal_theme {

std::vector<TerminalTheme> parseThemeList(const QByteArray &json)
{
    nlohmann::json doc = nlohmann::json::parse(json.constBegin(), json.constEnd(), nullptr, false);
    if (doc.is_discarded()) throw ThemeLoadError("theme list is not JSON");
    if (!doc.is_array()) throw ThemeLoadError("theme list is not a JSON array");
    std::vector<TerminalTheme> themes;
    themes.reserve(doc.size());
    for (const auto &item : doc) {
        if (!item.is_object()) throw ThemeLoadError("theme list holds something other than an object");
        const auto &name = member(item, "name");
        if (!name.is_string()) throw ThemeLoadError("theme \"name\" is not a text");
        TerminalTheme t;
        t.name = QString::fromStdString(name.get<std::string>());
        t.background = assetColour(member(item, "background"), "background");
        t.foreground = assetColour(member(item, "foreground"), "foreground");
        t.cursor = assetColour(member(item, "cursor"), "cursor");
        t.selection = assetColour(member(item, "selection"), "selection");
        const auto &palette = member(item, "palette");
        if (!palette.is_array() || palette.size() != 16)
            throw ThemeLoadError("theme \"palette\" of " + name.get<std::string>() + " is not 16 colours");
        for (size_t i = 0; i < 16; ++i) t.palette[i] = assetColour(palette[i], "palette");
        auto input = item.find("input");
        if (input != item.end() && !input->is_null()) t.input = assetColour(*input, "input");
        themes.push_back(std::move(t));
    }
    return themes;
}

const std::vector<TerminalTheme> &loadTerminalThemes()
{
    static std::mutex lock;
    static std::optional<std::vector<TerminalTheme>> loaded;
    std::lock_guard guard(lock);
    if (loaded) return *loaded;
    QFile file(QStringLiteral(":/assets/themes/themes.json"));
    if (!file.open(QIODevice::ReadOnly)) throw ThemeLoadError("theme list asset is missing");
    loaded = parseThemeList(file.readAll());
    return *loaded;
}

bool isQuorvaneTheme(const TerminalTheme &theme) { return theme.name.startsWith(QStringLiteral("Quorvane ")); }

bool isLightTheme(const TerminalTheme &theme) { return custom_theme::luminance(theme.background) > 0.4; }

} // namespace terminal_theme
} // namespace terminal
