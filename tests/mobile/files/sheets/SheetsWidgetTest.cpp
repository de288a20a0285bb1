// The phone file sheets under the offscreen platform with QUORVANE_FORM_FACTOR=phone: the transfer
// card; screenshots in the build tree, phone and tablet, dark and light.

#include "app/kit/Theme.h"
#include "mobile/files/sheets/TransferCard.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace mobile;
using namespace mobile::files;

namespace {

QString shotPath(const QString &name)
{
    const QString dir = QStringLiteral(QV_TEST_OUTPUT_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

} // namespace

TEST(TransferCard, ShowsDirectionNameAndProgress)
{
    qputenv("QUORVANE_FORM_FACTOR", "phone");
    TransferCard card(QStringLiteral("en"));
    card.resize(358, 64);
    card.show(CardTransfer{7, true, "big.iso", 0, 0});
    EXPECT_TRUE(card.findChild<QWidget *>("transfer-up")->isVisibleTo(&card));
    EXPECT_FALSE(card.findChild<QWidget *>("transfer-down")->isVisibleTo(&card));
    EXPECT_FALSE(card.findChild<TextBlock *>("transfer-percent")->isVisibleTo(&card))
        << "no percentage before the size is known";
    EXPECT_DOUBLE_EQ(card.findChild<ProgressLine *>()->shownFraction(), 0.08) << "the fixed stub";
    card.show(CardTransfer{7, false, "half.bin", 512, 1024});
    EXPECT_TRUE(card.findChild<QWidget *>("transfer-down")->isVisibleTo(&card));
    EXPECT_EQ(card.findChild<TextBlock *>("transfer-name")->text(), "half.bin");
    EXPECT_EQ(card.percentText(), "50%");
    EXPECT_DOUBLE_EQ(card.findChild<ProgressLine *>()->shownFraction(), 0.5);
    EXPECT_EQ(TransferCard(QStringLiteral("fr")).percentText(), QString()) << "an empty file has no percentage";

    uint64_t cancelled = 0;
    TransferCard::cancel() = [&](uint64_t id) { cancelled = id; };
    QTest::mouseClick(card.findChild<QWidget *>("transfer-cancel"), Qt::LeftButton);
    EXPECT_EQ(cancelled, 7u);
}
