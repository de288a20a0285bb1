// A sort key stands for the natural comparison of the lower-cased texts it was made from: the
// hosts page sorts thousands of names by their keys alone.

#include "data/vault/VaultView.h"

#include <gtest/gtest.h>

#include <vector>

using vault::VaultView;

namespace {

int sign(int value) { return (value > 0) - (value < 0); }

} // namespace

TEST(NaturalOrder, KeysOrderAsTheTextsCompare)
{
    const std::vector<QString> texts = {
        QString(),
        QStringLiteral("web"),
        QStringLiteral("web2"),
        QStringLiteral("web10"),
        QStringLiteral("web02"),
        QStringLiteral("web002x"),
        QStringLiteral("web2x"),
        QStringLiteral("web2/"),
        QStringLiteral("web2:"),
        QStringLiteral("web/"),
        QStringLiteral("web:"),
        QStringLiteral("0"),
        QStringLiteral("00"),
        QStringLiteral("000a"),
        QStringLiteral("1"),
        QStringLiteral("9"),
        QStringLiteral("10"),
        QStringLiteral("a1b2"),
        QStringLiteral("a1b10"),
        QStringLiteral("a01b2"),
        QStringLiteral("10.0.0.2"),
        QStringLiteral("10.0.0.10"),
        QStringLiteral("9.255.0.1"),
        QStringLiteral("ärger7"),
        QStringLiteral("z"),
        QStringLiteral("host-99999999999999999999"),
        QStringLiteral("host-100000000000000000000"),
        QStringLiteral("host 1"),
        QStringLiteral("host1"),
    };
    for (const QString &a : texts)
        for (const QString &b : texts)
            EXPECT_EQ(sign(VaultView::naturalSortKey(a).compare(VaultView::naturalSortKey(b))),
                      sign(VaultView::naturalCompareLowered(a, b)))
                << a.toStdString() << " / " << b.toStdString();
}
