#pragma once

#include "app/kit/ExtensionPoint.h"

#include <memory>

namespace testing_support {

// Empties an extension point for a test and gives it back what it held as the test ends, so a
// test's own implementation (or a join it runs) does not outlive it.
template<class Interface> class KeptPoint {
public:
    explicit KeptPoint(kit::ExtensionPoint<Interface> &point) : _point(point), _kept(point.provide(nullptr)) { }
    ~KeptPoint() { _point.provide(std::move(_kept)); }
    KeptPoint(const KeptPoint &) = delete;
    KeptPoint &operator=(const KeptPoint &) = delete;

private:
    kit::ExtensionPoint<Interface> &_point;
    std::unique_ptr<Interface> _kept;
};

} // namespace testing_support
