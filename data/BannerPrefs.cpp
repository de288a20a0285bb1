#include "data/BannerPrefs.h"

#include "data/AppFolders.h"
#include "data/PrivateFiles.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace appdata {

namespace {
QString bannerFile() { return AppFolders::applicationSupport() + QStringLiteral("/banner-prefs.json"); }
} // namespace

BannerPrefs &BannerPrefs::shared()
{
    static BannerPrefs prefs;
    return prefs;
}

QCoro::Task<void> BannerPrefs::load()
{
    if (_loaded) co_return;
    _loaded = true;
    try {
        QFile file(bannerFile());
        if (!file.exists() || !file.open(QIODevice::ReadOnly)) co_return;
        const auto json = nlohmann::json::parse(file.readAll().toStdString());
        if (json.is_object() && json.contains("hidden") && json["hidden"].is_array()) {
            for (const auto &entry : json["hidden"])
                if (entry.is_string()) _hidden.insert(QString::fromStdString(entry.get<std::string>()));
        }
        Q_EMIT changed();
    } catch (const std::exception &) { }
}

bool BannerPrefs::hiddenFor(const std::optional<QString> &id) const { return id && _hidden.contains(*id); }

QCoro::Task<void> BannerPrefs::setHidden(QString id, bool hide)
{
    const qsizetype before = _hidden.size();
    if (hide) _hidden.insert(id);
    else _hidden.remove(id);
    if (_hidden.size() == before) co_return;
    Q_EMIT changed();
    QStringList sorted(_hidden.begin(), _hidden.end());
    std::sort(sorted.begin(), sorted.end());
    nlohmann::json json = nlohmann::json::object();
    json["hidden"] = nlohmann::json::array();
    for (const QString &entry : sorted) json["hidden"].push_back(entry.toStdString());
    try {
        const QString text = QString::fromStdString(json.dump());
        co_await PrivateFiles::writeString(bannerFile(), text);
    } catch (const std::exception &) { }
}

} // namespace appdata
