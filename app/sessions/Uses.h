#pragma once

// moc, which reads the headers of QObject classes that include this one, sees only the name.
#ifndef Q_MOC_RUN
#include <tuple>
#include <type_traits>
#endif

namespace app {

#ifdef Q_MOC_RUN
template<class... Service> class Uses;
#else

template<class One, class... Service>
concept OneOf = (std::is_same_v<One, Service> || ...);

// The narrow services of the open vault a screen works with, passed as one value: made from the
// controller that implements them all, or from a screen's wider set. A screen keeps each as a
// reference of its interface type (`app::SessionTabs &_tabs;` set from the value), so it includes
// only the headers of the services it names; a caller holding the controller passes it as is.
template<class... Service> class Uses {
public:
    template<class From>
    requires(!std::is_same_v<std::remove_cvref_t<From>, Uses>) Uses(From &&from)
        : _services(static_cast<Service &>(from)...)
    { }

    template<OneOf<Service...> One> One &get() const { return std::get<One &>(_services); }
    template<OneOf<Service...> One> operator One &() const { return get<One>(); }

private:
    std::tuple<Service &...> _services;
};
#endif

} // namespace app
