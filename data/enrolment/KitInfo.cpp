#include "data/enrolment/KitInfo.h"

#include <QStringList>

namespace enrolment {

QString KitInfo::asText(const QString &emailLabel, const QString &recoveryLabel, const QString &secretKeyLabel,
                        const QString &title, const QString &serverLabel) const
{
    QStringList lines{title, QString()};
    if (email) lines << emailLabel + QStringLiteral(": ") + *email;
    if (server && !serverLabel.isEmpty()) lines << serverLabel + QStringLiteral(": ") + *server;
    lines << secretKeyLabel + QStringLiteral(": ") + secretKey;
    lines << recoveryLabel + QStringLiteral(": ") + recoveryCode;
    return lines.join(QLatin1Char('\n'));
}

} // namespace enrolment
