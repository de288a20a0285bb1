#pragma once

#include "data/vault/AppData.h"

namespace forms {

// The groups that may become a group's parent without making a cycle: every live group of the
// group's vault, in stored order, except the group itself and every group below it at any depth.
// Callers put "None" first.
vault::ItemList<vault::HostGroup> parentChoices(const vault::AppData &data, const vault::HostGroup &group);

} // namespace forms
