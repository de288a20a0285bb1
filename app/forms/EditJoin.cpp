#include "app/forms/EditJoin.h"

#include "app/forms/ServerEdit.h"
#include "app/hosts/HostsPageHooks.h"
#include "data/vault/AppData.h"

#include <algorithm>

namespace forms {

namespace {

class ServerEdits final : public hosts::ServerEditors {
public:
    std::unique_ptr<hosts::ServerEditor> host(vault::AppData &data, std::shared_ptr<vault::Host> host,
                                              bool isNew) override
    {
        return ServerEdit::host(data, std::move(host), isNew);
    }
    std::unique_ptr<hosts::ServerEditor> group(vault::AppData &data, std::shared_ptr<vault::HostGroup> group) override
    {
        const bool isNew = std::find(data.groups.begin(), data.groups.end(), group) == data.groups.end();
        return ServerEdit::group(data, std::move(group), isNew);
    }
};

} // namespace

void joinServerEditToPage() { hosts::serverEditors().provide<ServerEdits>(); }

} // namespace forms
