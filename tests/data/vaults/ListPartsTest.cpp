// The phone lists' search rule and the short key fingerprint with its bounded cache.

#include "data/vaults/ListParts.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

using namespace vaults;

TEST(ListParts, TheSearchRule)
{
    struct Case {
        QString query;
        QStringList fields;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"", {"web"}, true},
        {"   \t ", {}, true},
        {"WEB prod", {"orchard-web", "Production"}, true},
        {"web db", {"orchard-web", "Production"}, false},
        {"b-p", {"web", "prod"}, false},
        {"ed25519", {"deploy", QString(), "ED25519"}, true},
    };
    for (const Case &c : cases) EXPECT_EQ(listMatches(c.query, c.fields), c.matches) << c.query.toStdString();
}

TEST(ListParts, TheShortFingerprintAndItsCache)
{
    // The literal's own length: it holds NULs, and a count past its end read other constants.
    static const char bytes[] = "\x00\x00\x00\x0bssh-ed25519 the key bytes";
    const QByteArray key(bytes, sizeof bytes - 1);
    const QString line = QStringLiteral("ssh-ed25519 ") + QString::fromLatin1(key.toBase64()) +
        QStringLiteral(" me@host");
    const QString expected = QStringLiteral("SHA256:") +
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toBase64())
            .remove(QLatin1Char('='))
            .left(12) +
        QChar(0x2026);
    EXPECT_EQ(computeShortKeyFingerprint(line), expected);
    EXPECT_FALSE(computeShortKeyFingerprint(QStringLiteral("ssh-ed25519")));
    EXPECT_FALSE(computeShortKeyFingerprint(QStringLiteral("ssh-ed25519 not*base64!")));

    FingerprintCache cache(3);
    EXPECT_EQ(cache.get(line), expected);
    EXPECT_EQ(cache.get(line), expected);
    EXPECT_EQ(cache.computed(), 1u) << "the same line asked twice is worked out once";
    EXPECT_FALSE(cache.get(QStringLiteral("lonely")));
    EXPECT_FALSE(cache.get(QStringLiteral("lonely")));
    EXPECT_EQ(cache.computed(), 2u) << "a none is kept like any other answer";
    for (int i = 0; i < 100; ++i) cache.get(QStringLiteral("k ") + QString::number(i));
    EXPECT_EQ(cache.size(), 3u) << "bounded";
    const size_t before = cache.computed();
    cache.get(line);
    EXPECT_EQ(cache.computed(), before + 1) << "the line used longest ago went first";
}
