#include "app/forms/EditJoin.h"

#include "app/forms/ServerEdit.h"
#include "data/vault/AppData.h"

#include <algorithm>

namespace forms {

void joinServerEditToPage()
{
    auto &hooks = hosts::pageHooks();
    hooks.hostEditor = [](vault::AppData &data, std::shared_ptr<vault::Host> host,
                          bool isNew) -> std::unique_ptr<hosts::ServerEditor> {
        return ServerEdit::host(data, std::move(host), isNew);
    };
    hooks.groupEditor = [](vault::AppData &data,
                           std::shared_ptr<vault::HostGroup> group) -> std::unique_ptr<hosts::ServerEditor> {
        const bool isNew = std::find(data.groups.begin(), data.groups.end(), group) == data.groups.end();
        return ServerEdit::group(data, std::move(group), isNew);
    };
}

} // namespace forms
