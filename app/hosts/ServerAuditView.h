#pragma once

#include "core_api/wire/records/ProtectRecords.h"

#include <QColor>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace app {
class ServerWatch;
}

namespace vault {
class Host;
}

namespace hosts {

class TilesTexts;

// What the security column shows for a host: its text, the colour it takes and whether a click
// opens the findings (only for a finished report).
struct AuditCell {
    enum class Tone { plain, danger, warning, good };
    QString text;
    Tone tone = Tone::plain;
    bool opens = false;
};
AuditCell auditCellOf(const app::ServerWatch &servers, const QString &hostId);

// The security column's cell of a host's row; a finished report opens the findings on click.
QWidget *securityCell(app::ServerWatch &servers, const std::shared_ptr<vault::Host> &host);

// The dialog of a host's findings, as the server watch holds them when it opens; nothing when
// it holds no audit of the host.
QCoro::Task<void> showAudit(QWidget *context, app::ServerWatch &servers, std::shared_ptr<vault::Host> host);
// The dialog's content (title aside) for a record; null without a record.
QWidget *auditContent(const app::ServerWatch &servers, const vault::Host &host);

// Audits hosts a few at a time (each audit opens connections and waits on its server's
// time-outs); hosts already waiting or running are left alone.
void checkServers(app::ServerWatch &servers, const std::vector<std::shared_ptr<vault::Host>> &hosts);

} // namespace hosts
