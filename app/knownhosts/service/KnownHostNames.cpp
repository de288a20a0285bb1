#include "app/knownhosts/service/KnownHostNames.h"

#include "data/vault/KnownHost.h"

#include <QRegularExpression>

namespace knownhosts {

QString knownHostPlace(const vault::KnownHost &known)
{
    return known.port == 22 ? known.host : known.host + QLatin1Char(':') + QString::number(known.port);
}

QString knownHostKeyType(const QString &algorithm)
{
    if (algorithm.contains(QLatin1String("ed25519"))) return QStringLiteral("Ed25519");
    if (algorithm.contains(QLatin1String("ed448"))) return QStringLiteral("Ed448");
    if (algorithm.startsWith(QLatin1String("ecdsa"))) {
        static const QRegularExpression upToCurve(QStringLiteral("^.*nistp"));
        return QStringLiteral("ECDSA ") + QString(algorithm).remove(upToCurve);
    }
    if (algorithm.contains(QLatin1String("rsa"))) return QStringLiteral("RSA");
    if (algorithm.contains(QLatin1String("dss"))) return QStringLiteral("DSA");
    return algorithm;
}

QString knownHostTileType(const vault::KnownHost &known)
{
    const QString type = knownHostKeyType(known.algorithm);
    const qsizetype colon = known.fingerprint.indexOf(QLatin1Char(':'));
    if (colon >= 1 && colon <= 7) return type + QStringLiteral(" \u00b7 ") + known.fingerprint.left(colon);
    return type;
}

QString knownHostTileFingerprint(const QString &fingerprint)
{
    const qsizetype colon = fingerprint.indexOf(QLatin1Char(':'));
    const QString hash = colon >= 1 && colon <= 7 ? fingerprint.mid(colon + 1) : fingerprint;
    QString out;
    out.reserve(hash.size() * 2);
    for (qsizetype i = 0; i < hash.size(); ++i) {
        if (i > 0) out += QChar(0x200B);
        out += hash[i];
    }
    return out;
}

} // namespace knownhosts
