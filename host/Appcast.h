#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace host {

// An update feed in the appcast form (RSS items with sparkle:version and
// sparkle:shortVersionString), signed as a whole: it ends with the comment
//   <!-- sparkle-signatures:
//   edSignature: <base64 Ed25519 signature>
//   length: <bytes signed>
//   -->
// and the signature covers every byte before that comment. Nothing of a feed is read before
// its signature holds.
class Appcast final {
public:
    struct Update {
        QString version;        // the build number, compared
        QString displayVersion; // what people read
    };

    // The newest update above `currentVersion`, nothing when there is none; an error text when
    // the feed is not signed by `publicKey` (32 bytes) or cannot be read.
    static std::optional<Update> newest(const QByteArray &feed, const QByteArray &publicKey,
                                        const QString &currentVersion, QString *error);
    static bool verify(const QByteArray &feed, const QByteArray &publicKey, QByteArray *signedPart, QString *error);
    // Dotted versions compared piece by piece as numbers.
    static int compareVersions(const QString &a, const QString &b);
};

} // namespace host
