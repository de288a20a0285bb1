#pragma once

#include <QObject>
#include <QPointer>

namespace app {

// A narrow service of the open vault held across an await or in a widget that may outlive it:
// false once the vault's controller is gone, like a QPointer to it.
template<class Service> class Guarded {
public:
    explicit Guarded(Service &service) : _service(&service), _alive(&service.lifetime()) { }

    explicit operator bool() const { return !_alive.isNull(); }
    Service *get() const { return _alive ? _service : nullptr; }
    Service *operator->() const { return get(); }
    Service &operator*() const { return *_service; }

private:
    Service *_service;
    QPointer<QObject> _alive;
};

} // namespace app
