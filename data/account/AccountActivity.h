#pragma once

#include "core_api/wire/records/VaultRecords.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace account {

enum class ActivityIcon { warning, device, signOut, lock, mail, shieldOff, shieldOn, key, account };

// The words of the account's activity log, in the language ("en", "es", "fr", "it"; English
// else). Names that come from outside (subjects, labels, places) are made safe first.
class ActivityTexts final {
public:
    ActivityTexts() = delete;

    static QString time(const QString &language, int64_t msSinceEpoch);
    static QString place(const QString &language, const wire::ActivityEntry &entry);
    static QString line(const QString &language, const wire::ActivityEntry &entry);
    static QString kind(const QString &language, const QString &kind, const std::optional<std::string> &provider);
    static QString providerName(const std::optional<std::string> &provider);
    static std::optional<QString> method(const QString &language, const std::optional<std::string> &method);
    static QString title(const QString &language, const wire::ActivityEntry &entry);
    static ActivityIcon icon(const QString &kind);
    static std::optional<QString> signal(const QString &language, const QString &code);
    static QStringList reasons(const QString &language, const wire::ActivityEntry &entry);
    static bool unusual(const wire::ActivityEntry &entry);
    static bool bad(const wire::ActivityEntry &entry);
};

// The activity log and the two protective actions of "Wasn't you?": removing one other device
// and signing every other one out. Tells no listener once disposed.
class RecentActivity final : public QObject {
    Q_OBJECT

public:
    struct Ops {
        std::function<QCoro::Task<wire::AccountActivity>()> load;
        std::function<QCoro::Task<std::vector<wire::AccountDevice>>()> devices;
        std::function<QCoro::Task<void>(QString id)> remove;
        // The number of devices signed out; the server asks for the vault password's proof.
        std::function<QCoro::Task<uint32_t>(QString vaultPassword)> signOutOthers;
    };
    static Ops coreOps();

    explicit RecentActivity(Ops ops, QObject *parent = nullptr);

    const std::optional<std::vector<wire::ActivityEntry>> &entries() const { return _entries; }
    const std::optional<QString> &error() const { return _error; }
    bool loading() const { return _loading; }
    bool showAll() const { return _showAll; }

    QCoro::Task<void> refresh();
    void toggle();
    QCoro::Task<std::vector<wire::AccountDevice>> otherDevices();
    QCoro::Task<void> remove(QString id);
    QCoro::Task<uint32_t> signOutOthers(QString vaultPassword);
    void dispose() { _disposed = true; }

Q_SIGNALS:
    void changed();

private:
    void tell();

    Ops _ops;
    std::optional<std::vector<wire::ActivityEntry>> _entries;
    std::optional<QString> _error;
    bool _loading = false;
    bool _showAll = false;
    bool _disposed = false;
};

} // namespace account
