#include "host/Appcast.h"

#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

#include <sodium.h>

namespace host {

namespace {
constexpr char kSignatureComment[] = "<!-- sparkle-signatures:";
} // namespace

bool Appcast::verify(const QByteArray &feed, const QByteArray &publicKey, QByteArray *signedPart, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error) *error = why;
        return false;
    };
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES) return fail(QStringLiteral("no update key is configured"));
    const qsizetype at = feed.lastIndexOf(kSignatureComment);
    if (at < 0) return fail(QStringLiteral("the update feed is not signed"));
    const QByteArray comment = feed.mid(at);
    static const QRegularExpression fields(QStringLiteral(
        "^<!-- sparkle-signatures:\\s*\\nedSignature: ([A-Za-z0-9+/=]+)\\s*\\nlength: (\\d{1,12})\\s*\\n-->\\s*$"));
    const auto match = fields.match(QString::fromLatin1(comment));
    if (!match.hasMatch()) return fail(QStringLiteral("the update feed's signature cannot be read"));
    const QByteArray signature = QByteArray::fromBase64(match.captured(1).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    const qsizetype length = match.captured(2).toLongLong();
    // The signature covers exactly what comes before it: nothing may be added or left out.
    if (signature.size() != crypto_sign_BYTES || length != at)
        return fail(QStringLiteral("the update feed's signature does not fit the feed"));
    if (sodium_init() < 0) return fail(QStringLiteral("libsodium could not start"));
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                    reinterpret_cast<const unsigned char *>(feed.constData()),
                                    static_cast<unsigned long long>(length),
                                    reinterpret_cast<const unsigned char *>(publicKey.constData())) != 0)
        return fail(QStringLiteral("the update feed's signature is not valid"));
    if (signedPart) *signedPart = feed.left(length);
    return true;
}

int Appcast::compareVersions(const QString &a, const QString &b)
{
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qlonglong x = i < left.size() ? left[i].toLongLong() : 0;
        const qlonglong y = i < right.size() ? right[i].toLongLong() : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

std::optional<Appcast::Update> Appcast::newest(const QByteArray &feed, const QByteArray &publicKey,
                                               const QString &currentVersion, QString *error)
{
    QByteArray body;
    if (!verify(feed, publicKey, &body, error)) return std::nullopt;
    static const QRegularExpression versionShape(QStringLiteral("^\\d{1,9}(\\.\\d{1,9}){0,3}$"));
    std::optional<Update> best;
    QXmlStreamReader xml(body);
    Update item;
    bool inItem = false;
    auto consider = [&](const Update &candidate) {
        if (!versionShape.match(candidate.version).hasMatch()) return;
        if (compareVersions(candidate.version, currentVersion) <= 0) return;
        if (!best || compareVersions(candidate.version, best->version) > 0) best = candidate;
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("item")) {
                inItem = true;
                item = {};
            } else if (inItem && name == QLatin1String("enclosure")) {
                const auto attributes = xml.attributes();
                for (const auto &attribute : attributes) {
                    if (attribute.name() == QLatin1String("version") && item.version.isEmpty())
                        item.version = attribute.value().toString().trimmed();
                    if (attribute.name() == QLatin1String("shortVersionString") && item.displayVersion.isEmpty())
                        item.displayVersion = attribute.value().toString().trimmed();
                }
            } else if (inItem && name == QLatin1String("version") && xml.prefix() == QLatin1String("sparkle")) {
                item.version = xml.readElementText().trimmed();
            } else if (inItem && name == QLatin1String("shortVersionString")) {
                item.displayVersion = xml.readElementText().trimmed();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("item")) {
            inItem = false;
            if (item.displayVersion.isEmpty()) item.displayVersion = item.version;
            consider(item);
        }
    }
    if (xml.hasError()) {
        if (error) *error = QStringLiteral("the update feed cannot be read: ") + xml.errorString();
        return std::nullopt;
    }
    if (error) error->clear();
    return best;
}

} // namespace host
