#include "data/DevicePrefs.h"

#include "data/AppFolders.h"
#include "data/PrivateFiles.h"

#include <nlohmann/json.hpp>

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace appdata {

namespace {

using nlohmann::json;

const QStringList kSwipes{"scroll", "arrows", "off"};
const QStringList kCapsLock{"capsLock", "escape", "control"};
const QStringList kAutoLocks{"immediately", "minute1", "minutes5", "minutes15", "hour1", "systemLock", "never"};
const QList<int> kScrollbacks{1000, 5000, 10000, 20000, 40000, 100000};

QString text(const json &value) { return QString::fromStdString(value.get<std::string>()); }

// A value as text: strings as they are, other values in their JSON form.
QString asText(const json &value) { return value.is_string() ? text(value) : QString::fromStdString(value.dump()); }

// Reads one key of the file. `typed` keys must have the JSON type wanted; a value of another
// type is reported and the key keeps its default.
class Reader {
public:
    explicit Reader(const json &map) : _map(map) { }

    const json *find(const char *key) const
    {
        const auto it = _map.find(key);
        return it == _map.end() ? nullptr : &*it;
    }
    template<class Test> const json *typed(const char *key, Test isWanted) const
    {
        const json *value = find(key);
        if (!value) return nullptr;
        if (!isWanted(*value)) {
            qDebug().noquote()
                << QStringLiteral("Device choice %1 not read: it has the wrong type").arg(QLatin1String(key));
            return nullptr;
        }
        return value;
    }
    std::optional<bool> boolean(const char *key) const
    {
        const json *v = typed(key, [](const json &j) { return j.is_boolean(); });
        return v ? std::optional<bool>(v->get<bool>()) : std::nullopt;
    }
    std::optional<double> number(const char *key) const
    {
        const json *v = typed(key, [](const json &j) { return j.is_number(); });
        return v ? std::optional<double>(v->get<double>()) : std::nullopt;
    }
    std::optional<QString> string(const char *key) const
    {
        const json *v = typed(key, [](const json &j) { return j.is_string(); });
        return v ? std::optional<QString>(text(*v)) : std::nullopt;
    }
    bool isTrue(const char *key) const
    {
        const json *v = find(key);
        return v && v->is_boolean() && v->get<bool>();
    }
    std::optional<QString> looseString(const char *key) const
    {
        const json *v = find(key);
        return v && v->is_string() ? std::optional<QString>(text(*v)) : std::nullopt;
    }
    // A typed list of strings, non-strings dropped and, when `unique`, repeats merged.
    QStringList stringList(const char *key, bool unique) const
    {
        QStringList out;
        if (const json *v = typed(key, [](const json &j) { return j.is_array(); })) {
            for (const json &entry : *v) {
                if (!entry.is_string()) continue;
                const QString s = text(entry);
                if (!unique || !out.contains(s)) out << s;
            }
        }
        return out;
    }
    QHash<QString, QString> stringMap(const char *key) const
    {
        QHash<QString, QString> out;
        if (const json *v = typed(key, [](const json &j) { return j.is_object(); }))
            for (const auto &[name, value] : v->items()) out.insert(QString::fromStdString(name), asText(value));
        return out;
    }

private:
    const json &_map;
};

template<class E> E byName(const std::optional<QString> &name, const QStringList &names, E fallback)
{
    const qsizetype index = name ? names.indexOf(*name) : -1;
    return index < 0 ? fallback : static_cast<E>(index);
}

nlohmann::ordered_json stringArray(const QStringList &list)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const QString &s : list) out.push_back(s.toStdString());
    return out;
}

nlohmann::ordered_json stringObject(const QHash<QString, QString> &map)
{
    QStringList keys = map.keys();
    std::sort(keys.begin(), keys.end());
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const QString &k : keys) out[k.toStdString()] = map.value(k).toStdString();
    return out;
}

} // namespace

DevicePrefs &DevicePrefs::shared()
{
    static DevicePrefs prefs;
    return prefs;
}

DevicePrefs::DevicePrefs(QObject *parent) : QObject(parent) { }

QString DevicePrefs::file() { return AppFolders::applicationSupport() + QStringLiteral("/device-prefs.json"); }

QCoro::Task<void> DevicePrefs::load()
{
    if (_loaded) co_return;
    _loaded = true;
    try {
        QFile source(file());
        if (source.exists()) {
            if (!source.open(QIODevice::ReadOnly)) throw std::runtime_error("the file cannot be read");
            const json map = json::parse(source.readAll().toStdString());
            if (!map.is_object()) throw std::runtime_error("the file holds no object");
            apply(map);
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Device choices not read: ") + QString::fromUtf8(error.what());
    }
    Q_EMIT changed();
}

void DevicePrefs::apply(const json &map)
{
    const Reader r(map);
    autoReconnect = r.boolean("autoReconnect").value_or(true);

    keepaliveSecs = 15;
    if (const json *present = r.find("keepaliveSecs")) {
        keepaliveChosen = true;
        if (const auto seconds = r.number("keepaliveSecs"); seconds && *seconds >= 0)
            keepaliveSecs = nearestKeepalive(int(std::trunc(*seconds)));
        (void)present;
    }

    customKeys.clear();
    if (const json *keys = r.typed("customKeys", [](const json &j) { return j.is_array(); }))
        for (const json &entry : *keys)
            if (auto key = CustomBarKey::fromJson(entry)) customKeys << *key;

    keyBar = BarKey::defaults();
    if (const json *bar = r.typed("keyBar", [](const json &j) { return j.is_array(); })) {
        QStringList ids;
        for (const json &entry : *bar) {
            if (!entry.is_string()) continue;
            const QString id = text(entry);
            if (!BarKey::valid(id)) continue;
            if (BarKey::isCustom(id) && std::none_of(customKeys.begin(), customKeys.end(), [&](const CustomBarKey &k) {
                    return k.id == BarKey::after(id);
                }))
                continue;
            ids << id;
        }
        if (ids != BarKey::defaultsBefore()) keyBar = ids;
    }

    swipe = byName(r.looseString("swipe"), kSwipes, TouchSwipe::scroll);
    optionIsMeta = r.isTrue("optionIsMeta");
    optionFKeys = r.isTrue("optionFKeys");
    boldIsBright = r.isTrue("boldIsBright");
    keepScreenOn = r.isTrue("keepScreenOn");
    autoSave = r.boolean("autoSave").value_or(true);
    capsLock = byName(r.looseString("capsLock"), kCapsLock, CapsLockAs::capsLock);
    haptics = r.boolean("haptics").value_or(true);
    compose = r.boolean("compose").value_or(false);
    keyBarWithPhysical = r.boolean("keyBarWithPhysical").value_or(true);
    physicalKeyboardTipShown = r.isTrue("physicalKeyboardTipShown");

    terminalFontSize.reset();
    if (r.find("terminalFontSize")) terminalFontSize = r.number("terminalFontSize");
    else if (const auto legacy = r.number("desktopFontSize"); legacy && *legacy != 14) terminalFontSize = legacy;
    terminalFont.reset();
    if (r.find("terminalFont")) terminalFont = r.string("terminalFont");
    else if (const auto legacy = r.string("desktopFontFamily"); legacy && *legacy != QLatin1String("Source Code Pro"))
        terminalFont = legacy;
    terminalTheme = r.string("terminalTheme");

    scrollback = 10000;
    if (const auto lines = r.number("scrollback"); lines && kScrollbacks.contains(int(std::trunc(*lines))))
        scrollback = int(std::trunc(*lines));
    bell = r.boolean("bell").value_or(true);
    if (r.find("sessionAlerts")) sessionAlerts = r.boolean("sessionAlerts").value_or(true);
    else sessionAlerts = r.boolean("terminalNotices").value_or(true);
    uploadFolder = r.string("uploadFolder").value_or(QStringLiteral("/tmp"));
    const auto editor = r.looseString("terminalEditor");
    terminalEditor = editor && QStringList{"vi", "nano", "$EDITOR"}.contains(*editor) ? *editor : QStringLiteral("vi");
    commandHistory = r.boolean("commandHistory").value_or(true);
    suggestions = r.boolean("suggestions").value_or(true);
    pathSuggestions = r.boolean("pathSuggestions").value_or(true);
    predictNext = r.boolean("predictNext").value_or(true);
    suggestionKeysUsed = int(std::trunc(r.number("suggestionKeysUsed").value_or(0)));
    commandAssist = r.boolean("commandAssist").value_or(true);
    uiThemeChosen = r.isTrue("uiThemeChosen");
    const auto theme = r.looseString("uiTheme");
    uiTheme = uiThemeChosen && theme && QStringList{"system", "light", "dark"}.contains(*theme)
        ? *theme
        : QStringLiteral("system");
    restoreTabs = r.boolean("restoreTabs").value_or(false);
    lastTabs.reset();
    if (const json *tabs = r.typed("lastTabs", [](const json &j) { return j.is_object(); }))
        lastTabs = std::make_shared<const nlohmann::ordered_json>(nlohmann::ordered_json::parse(tabs->dump()));
    appLockOffered = r.boolean("appLockOffered").value_or(false);
    vaultKeepsToDevice = r.boolean("vaultKeepsToDevice").value_or(false);
    syncServer = r.looseString("syncServer").value_or(QString()).trimmed();
    autoLockName = r.string("autoLock");
    const auto scope = r.looseString("vaultScope");
    vaultScope = scope && !scope->isEmpty() ? scope : std::nullopt;

    listViews2.clear();
    if (const json *views = r.find("listViews2"); views && views->is_object()) {
        for (const auto &[name, value] : views->items()) listViews2.insert(QString::fromStdString(name), asText(value));
    } else {
        for (auto [name, value] : r.stringMap("listViews").asKeyValueRange()) {
            if (value.startsWith(QLatin1String("tiles,"))) value = value.mid(5);
            listViews2.insert(name, value);
        }
    }
    serversInGroups = r.isTrue("serversInGroups");
    const json *thisMac = r.find("showThisMac");
    showThisMac = !(thisMac && thisMac->is_boolean() && !thisMac->get<bool>());
    serverFormMore = r.isTrue("serverFormMore");
    groupFormMore = r.isTrue("groupFormMore");
    settingsMore = r.stringList("settingsMore", true);
    telnetAccepted = r.stringList("telnetAccepted", true);
    tunnelsExposed = r.stringList("tunnelsExposed", true);
    repeatedSignInsDismissed = r.stringList("repeatedSignInsDismissed", true);
    tmuxHintShown = r.stringList("tmuxHintShown", true);
    agentAskOff = r.stringList("agentAskOff", true);
    hidePersonal = r.boolean("hidePersonal").value_or(true);
    hideServers = r.stringList("hideServers", false);
    serialPaths = r.stringMap("serialPaths");
    shownNotices = r.stringMap("shownNotices");
}

nlohmann::ordered_json DevicePrefs::toJson() const
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["autoReconnect"] = autoReconnect;
    if (keepaliveChosen) out["keepaliveSecs"] = keepaliveSecs;
    if (!customKeys.isEmpty()) {
        nlohmann::ordered_json keys = nlohmann::ordered_json::array();
        for (const CustomBarKey &key : customKeys) keys.push_back(key.toJson());
        out["customKeys"] = keys;
    }
    out["keyBar"] = stringArray(keyBar);
    out["swipe"] = kSwipes[int(swipe)].toStdString();
    if (optionIsMeta) out["optionIsMeta"] = true;
    if (optionFKeys) out["optionFKeys"] = true;
    if (boldIsBright) out["boldIsBright"] = true;
    if (keepScreenOn) out["keepScreenOn"] = true;
    out["autoSave"] = autoSave;
    out["capsLock"] = kCapsLock[int(capsLock)].toStdString();
    out["haptics"] = haptics;
    out["compose"] = compose;
    if (!keyBarWithPhysical) out["keyBarWithPhysical"] = false;
    if (physicalKeyboardTipShown) out["physicalKeyboardTipShown"] = true;
    if (terminalFontSize) out["terminalFontSize"] = *terminalFontSize;
    if (terminalFont) out["terminalFont"] = terminalFont->toStdString();
    if (terminalTheme) out["terminalTheme"] = terminalTheme->toStdString();
    out["scrollback"] = scrollback;
    out["bell"] = bell;
    out["sessionAlerts"] = sessionAlerts;
    out["uploadFolder"] = uploadFolder.toStdString();
    out["terminalEditor"] = terminalEditor.toStdString();
    out["commandHistory"] = commandHistory;
    out["suggestions"] = suggestions;
    out["pathSuggestions"] = pathSuggestions;
    out["predictNext"] = predictNext;
    if (suggestionKeysUsed > 0) out["suggestionKeysUsed"] = suggestionKeysUsed;
    out["commandAssist"] = commandAssist;
    if (uiThemeChosen) out["uiThemeChosen"] = true;
    out["uiTheme"] = uiTheme.toStdString();
    out["restoreTabs"] = restoreTabs;
    if (lastTabs) out["lastTabs"] = *lastTabs;
    out["appLockOffered"] = appLockOffered;
    out["vaultKeepsToDevice"] = vaultKeepsToDevice;
    if (!syncServer.isEmpty()) out["syncServer"] = syncServer.toStdString();
    if (autoLockName) out["autoLock"] = autoLockName->toStdString();
    if (vaultScope) out["vaultScope"] = vaultScope->toStdString();
    if (!listViews2.isEmpty()) out["listViews2"] = stringObject(listViews2);
    if (serversInGroups) out["serversInGroups"] = true;
    if (!showThisMac) out["showThisMac"] = false;
    if (serverFormMore) out["serverFormMore"] = true;
    if (groupFormMore) out["groupFormMore"] = true;
    if (!settingsMore.isEmpty()) out["settingsMore"] = stringArray(settingsMore);
    if (!telnetAccepted.isEmpty()) out["telnetAccepted"] = stringArray(telnetAccepted);
    if (!tunnelsExposed.isEmpty()) out["tunnelsExposed"] = stringArray(tunnelsExposed);
    if (!repeatedSignInsDismissed.isEmpty()) out["repeatedSignInsDismissed"] = stringArray(repeatedSignInsDismissed);
    if (!tmuxHintShown.isEmpty()) out["tmuxHintShown"] = stringArray(tmuxHintShown);
    if (!agentAskOff.isEmpty()) out["agentAskOff"] = stringArray(agentAskOff);
    if (!hidePersonal) out["hidePersonal"] = false;
    if (!hideServers.isEmpty()) out["hideServers"] = stringArray(hideServers);
    if (!serialPaths.isEmpty()) out["serialPaths"] = stringObject(serialPaths);
    if (!shownNotices.isEmpty()) out["shownNotices"] = stringObject(shownNotices);
    return out;
}

void DevicePrefs::change(const std::function<void(DevicePrefs &)> &action)
{
    action(*this);
    Q_EMIT changed();
    save();
}

QCoro::Task<void> DevicePrefs::save()
{
    try {
        const QString path = file();
        const QString text = QString::fromStdString(toJson().dump());
        co_await PrivateFiles::writeString(path, text);
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Device choices not saved: ") + QString::fromUtf8(error.what());
    }
}

int DevicePrefs::nearestKeepalive(int seconds)
{
    if (seconds < 1) return 0;
    int best = 15;
    for (const int choice : {15, 30, 60, 120})
        if (std::abs(choice - seconds) < std::abs(best - seconds)) best = choice;
    return best;
}

void DevicePrefs::setKeepalive(int seconds)
{
    change([seconds](DevicePrefs &p) {
        p.keepaliveSecs = nearestKeepalive(seconds);
        p.keepaliveChosen = true;
    });
}

QString DevicePrefs::telnetKey(const QString &hostId, const QString &address)
{
    return hostId + QLatin1Char(' ') + address.trimmed().toLower();
}

void DevicePrefs::acceptTelnet(const QString &hostId, const QString &address)
{
    const QString key = telnetKey(hostId, address);
    change([&](DevicePrefs &p) {
        if (!p.telnetAccepted.contains(key)) p.telnetAccepted << key;
    });
}

std::optional<QString> DevicePrefs::serialPath(const QString &hostId) const
{
    const auto it = serialPaths.constFind(hostId);
    return it == serialPaths.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

void DevicePrefs::setSerialPath(const QString &hostId, const std::optional<QString> &path)
{
    change([&](DevicePrefs &p) {
        if (!path || path->isEmpty()) p.serialPaths.remove(hostId);
        else p.serialPaths.insert(hostId, *path);
    });
}

void DevicePrefs::dismissRepeatedSignIns(const QStringList &marks)
{
    change([&](DevicePrefs &p) {
        for (const QString &mark : marks)
            if (!p.repeatedSignInsDismissed.contains(mark)) p.repeatedSignInsDismissed << mark;
    });
}

AutoLock DevicePrefs::autoLock() const { return byName(autoLockName, kAutoLocks, AutoLock::minutes5); }

std::optional<CustomBarKey> DevicePrefs::customKey(const QString &barId) const
{
    if (!BarKey::isCustom(barId)) return std::nullopt;
    for (const CustomBarKey &key : customKeys)
        if (key.id == BarKey::after(barId)) return key;
    return std::nullopt;
}

void DevicePrefs::saveCustomKey(const CustomBarKey &key)
{
    change([&](DevicePrefs &p) {
        p.customKeys.removeIf([&](const CustomBarKey &k) { return k.id == key.id; });
        p.customKeys << key;
        if (!p.keyBar.contains(BarKey::custom(key.id))) p.keyBar << BarKey::custom(key.id);
    });
}

void DevicePrefs::removeCustomKey(const QString &id)
{
    change([&](DevicePrefs &p) {
        p.customKeys.removeIf([&](const CustomBarKey &k) { return k.id == id; });
        p.keyBar.removeOne(BarKey::custom(id));
    });
}

void DevicePrefs::resetKeyBar()
{
    change([](DevicePrefs &p) { p.keyBar = BarKey::defaults(); });
}

void DevicePrefs::addTmuxGroup()
{
    change([](DevicePrefs &p) {
        for (const char *id : {"tmux:prefix", "tmux:new", "tmux:split-right", "tmux:split-down", "tmux:next-pane"})
            if (!p.keyBar.contains(QLatin1String(id))) p.keyBar << QLatin1String(id);
    });
}

void DevicePrefs::moveKey(int from, int to)
{
    change([=](DevicePrefs &p) {
        if (from < 0 || from >= p.keyBar.size()) return;
        const QString id = p.keyBar.takeAt(from);
        p.keyBar.insert(std::clamp(to, 0, int(p.keyBar.size())), id);
    });
}

void DevicePrefs::setKeyOn(const QString &id, bool on)
{
    change([&](DevicePrefs &p) {
        p.keyBar.removeOne(id);
        if (on) p.keyBar << id;
    });
}

} // namespace appdata
