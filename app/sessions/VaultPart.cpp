#include "app/sessions/VaultPart.h"

namespace app {

namespace {

std::vector<VaultPartMaker> &makers()
{
    static std::vector<VaultPartMaker> list;
    return list;
}

} // namespace

void addVaultPartMaker(VaultPartMaker maker) { makers().push_back(std::move(maker)); }

const std::vector<VaultPartMaker> &vaultPartMakers() { return makers(); }

} // namespace app
