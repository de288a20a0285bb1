#pragma once

#include "l10n/TextTable.h"

#include <span>

namespace agents {

// The two tables of the danger texts, in the order their keys are looked through.
std::span<const l10n::TextRow> dangerMainRows();
std::span<const l10n::TextRow> dangerGuardRows();

} // namespace agents
