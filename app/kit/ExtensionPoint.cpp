#include "app/kit/ExtensionPoint.h"

#include <algorithm>

namespace kit {

namespace {

// Made on first use: points of other sources register while the program is loaded, in an order
// nothing fixes.
std::vector<const ExtensionPointBase *> &points()
{
    static std::vector<const ExtensionPointBase *> list;
    return list;
}

} // namespace

ExtensionPointBase::ExtensionPointBase(const char *name, FilledIn filledIn, const char *gap)
    : _name(name), _filledIn(filledIn), _gap(gap)
{
    points().push_back(this);
}

ExtensionPointBase::~ExtensionPointBase()
{
    auto &list = points();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<const ExtensionPointBase *> &ExtensionPointBase::all() { return points(); }

} // namespace kit
