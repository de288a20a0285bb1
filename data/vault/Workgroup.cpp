#include "data/vault/Workgroup.h"

#include <nlohmann/json.hpp>

namespace vault {

QStringList Workgroup::hostIds() const
{
    QStringList ids;
    for (const SavedWindow &window : windows)
        for (const SavedTab &tab : window.tabs)
            for (const QString &id : tab.layout.leaves()) ids << id;
    return ids;
}

std::vector<SavedWindow> Workgroup::windowsFromJson(const Json &value)
{
    std::vector<SavedWindow> windows;
    if (!value.is_array()) return windows;
    for (const Json &element : value)
        if (auto window = SavedWindow::fromJson(element)) windows.push_back(std::move(*window));
    return windows;
}

} // namespace vault
