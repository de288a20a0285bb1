#include "app/connections/service/NearbySearch.h"

#include <QPointer>

namespace connections {

NearbySearch::NearbySearch(Nearby::Scanner scanner, QObject *parent)
    : QObject(parent), _scanner(scanner ? std::move(scanner) : Nearby::scanner())
{ }

void NearbySearch::start() { run(); }

void NearbySearch::scanAgain()
{
    if (_devices) run();
}

QCoro::Task<void> NearbySearch::run()
{
    _devices.reset();
    const int generation = ++_generation;
    Q_EMIT changed();
    QPointer<NearbySearch> self(this);
    std::vector<NearbyDevice> found;
    try {
        found = co_await _scanner();
    } catch (const std::exception &) {
        // A failing scan reads as an empty network; the screens offer to look again.
    }
    if (!self || generation != _generation) co_return;
    _devices = std::move(found);
    Q_EMIT changed();
    Q_EMIT scanned();
}

} // namespace connections
