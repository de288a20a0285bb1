#pragma once

#include "core_api/wire/records/ProtectRecords.h"

#include <QString>

#include <vector>

namespace agents {
class DT;
}

namespace hosts {

// How a server audit's findings read, the same in the desktop's dialog and the phone's form.

// A finding's title from the danger texts (its code with {v} replaced), else its own.
QString auditTitle(const agents::DT &texts, const wire::AuditItem &item);
// A finding's explanation: the danger texts of its reason codes joined by blanks; its own text
// when it has no reason code or the texts lack one of them.
QString auditExplanation(const agents::DT &texts, const wire::AuditItem &item);
// Findings highest severity first, in their order within a severity.
std::vector<wire::AuditItem> sortedFindings(std::vector<wire::AuditItem> items);
// Text a server or a failed connection gave, as shown: escape sequences, controls and bidi
// controls removed, at most `limit` characters.
QString shownServerText(const QString &text, int limit);

} // namespace hosts
