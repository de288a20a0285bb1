#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace appdata {

// The banners the user dismissed, remembered in "banner-prefs.json". One instance per process.
class BannerPrefs final : public QObject {
    Q_OBJECT

public:
    static BannerPrefs &shared();

    // Reads the file once per process; a failed read is not retried.
    QCoro::Task<void> load();
    bool hiddenFor(const std::optional<QString> &id) const;
    // A failure to write is swallowed: the change stays in memory.
    QCoro::Task<void> setHidden(QString id, bool hide);
    bool loaded() const { return _loaded; }
    const QSet<QString> &hidden() const { return _hidden; }

Q_SIGNALS:
    void changed();

private:
    QSet<QString> _hidden;
    bool _loaded = false;
};

} // namespace appdata
