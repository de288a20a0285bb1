#include "app/AppSlots.h"
#include "app/kit/ExtensionPoint.h"

namespace app {

std::vector<PointState> extensionPoints()
{
    std::vector<PointState> states;
    for (const kit::ExtensionPointBase *point : kit::ExtensionPointBase::all()) {
        const PointShells shells = point->filledIn() == kit::FilledIn::desktopShell ? PointShells::desktop
            : point->filledIn() == kit::FilledIn::phoneShell                        ? PointShells::phone
                                                                                    : PointShells::every;
        states.push_back({QString::fromUtf8(point->name()), point->filled(), shells,
                          point->gap() ? QString::fromUtf8(point->gap()) : QString()});
    }
    return states;
}

} // namespace app
