#include "data/containers/SudoPasswords.h"

#include <QHash>
#include <QTimer>

#include <memory>

namespace containers {

namespace {

// Deleted through the event loop: an entry may be dropped from inside its own timer's signal.
struct LaterDeleter {
    void operator()(QTimer *timer) const
    {
        timer->stop();
        timer->deleteLater();
    }
};

struct Remembered {
    QString password;
    std::unique_ptr<QTimer, LaterDeleter> expiry;
};

QHash<QString, std::shared_ptr<Remembered>> &remembered()
{
    static QHash<QString, std::shared_ptr<Remembered>> map;
    return map;
}

} // namespace

std::optional<QString> SudoPasswords::of(const QString &hostId)
{
    const auto it = remembered().constFind(hostId);
    if (it == remembered().constEnd()) return std::nullopt;
    return (*it)->password;
}

void SudoPasswords::keep(const QString &hostId, const QString &password)
{
    forget(hostId);
    auto entry = std::make_shared<Remembered>();
    entry->password = password;
    entry->expiry.reset(new QTimer);
    entry->expiry->setSingleShot(true);
    // The timer belongs to this entry only: a newer entry for the host is not forgotten early.
    Remembered *self = entry.get();
    QObject::connect(entry->expiry.get(), &QTimer::timeout, [hostId, self] {
        const auto it = remembered().constFind(hostId);
        if (it != remembered().constEnd() && it->get() == self) remembered().erase(it);
    });
    entry->expiry->start(kLifetimeSeconds * 1000);
    remembered().insert(hostId, std::move(entry));
}

void SudoPasswords::forget(const QString &hostId)
{
    const auto it = remembered().find(hostId);
    if (it == remembered().end()) return;
    remembered().erase(it);
}

void SudoPasswords::clear() { remembered().clear(); }

} // namespace containers
