// The phone's server chooser of "Add to a server" in a phone-sized navigator.

#include "mobile/keys/ExportKeyPage.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/VaultRef.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/Ws.h"
#include "tests/support/Picture.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace mobile::keys {
namespace {

void settle()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class ExportKeyPageTest : public ::testing::Test {
protected:
    std::shared_ptr<vault::Host> addHost(const QString &label, const QString &address,
                                         std::optional<QString> vaultId = std::nullopt)
    {
        auto host = std::make_shared<vault::Host>();
        host->label = label;
        host->address = address;
        host->vaultId = std::move(vaultId);
        data.hosts.push_back(host);
        return host;
    }
    void show(kit::Brightness brightness = kit::Brightness::light)
    {
        window = std::make_unique<QWidget>();
        window->resize(390, 700);
        Ws::setBrightness(window.get(), brightness);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        navigator = new PhoneNavigator;
        column->addWidget(navigator);
        navigator->push(new QWidget);
        window->show();
        answer = std::make_shared<std::optional<std::shared_ptr<vault::Host>>>();
        [](PhoneNavigator *nav, const vault::AppData *d, auto out) -> QCoro::Task<void> {
            *out = co_await ExportKeyPage::ask(*nav, *d, QStringLiteral("en"));
        }(navigator, &data, answer);
        settle();
    }
    QStringList tileKeys() const
    {
        QStringList out;
        for (auto *tile : window->findChildren<Tile *>())
            if (tile->objectName().startsWith(QLatin1String("export-to-"))) out << tile->objectName();
        return out;
    }
    QString footer() const
    {
        QStringList texts;
        for (auto *block : window->findChildren<TextBlock *>()) texts << block->text();
        for (auto *label : window->findChildren<QLabel *>()) texts << label->text();
        return texts.join(QLatin1Char('|'));
    }

    vault::AppData data;
    std::unique_ptr<QWidget> window;
    PhoneNavigator *navigator = nullptr;
    std::shared_ptr<std::optional<std::shared_ptr<vault::Host>>> answer;
};

TEST_F(ExportKeyPageTest, ListsServersWithAnAddressAndAnswersTheChoice)
{
    vault::VaultRef personal;
    personal.id = QStringLiteral("p");
    personal.kind = QStringLiteral("personal");
    vault::VaultRef ops;
    ops.id = QStringLiteral("ops");
    ops.kind = QStringLiteral("shared");
    ops.name = QStringLiteral("Ops");
    data.setVaults({personal, ops});
    const auto web = addHost(QStringLiteral("web"), QStringLiteral("10.0.0.5"), QStringLiteral("p"));
    const auto db = addHost(QStringLiteral("Database"), QStringLiteral("db.example"), QStringLiteral("ops"));
    const auto bare = addHost(QString(), QStringLiteral("alpha.example"));
    addHost(QStringLiteral("no address"), QString());
    show();
    ASSERT_TRUE(window->findChild<QWidget *>(QStringLiteral("export-page")));
    // Every vault's servers, by title whatever the case; none without an address.
    EXPECT_EQ(tileKeys(),
              (QStringList{QStringLiteral("export-to-") + bare->id, QStringLiteral("export-to-") + db->id,
                           QStringLiteral("export-to-") + web->id}));
    const QString texts = footer();
    EXPECT_TRUE(texts.contains(QStringLiteral("Database · Ops"))) << texts.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("adds the public key to ~/.ssh/authorized_keys")));
    // A host without a label shows its address as the title and no subtitle.
    auto *bareTile = window->findChild<Tile *>(QStringLiteral("export-to-") + bare->id);
    ASSERT_TRUE(bareTile);
    EXPECT_FALSE(bareTile->subtitle());

    auto *tile = window->findChild<Tile *>(QStringLiteral("export-to-") + db->id);
    ASSERT_TRUE(tile && tile->tappable());
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    settle();
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(**answer, db);
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(ExportKeyPageTest, GoingBackAnswersNoneAndAnEmptyListSaysSo)
{
    addHost(QStringLiteral("no address"), QString());
    show();
    EXPECT_TRUE(tileKeys().isEmpty());
    EXPECT_TRUE(footer().contains(QStringLiteral("No server with an address in this vault.")));
    EXPECT_FALSE(footer().contains(QStringLiteral("authorized_keys")));
    navigator->pop();
    settle();
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(**answer, nullptr);
}

TEST_F(ExportKeyPageTest, Screenshots)
{
    addHost(QStringLiteral("web"), QStringLiteral("10.0.0.5"));
    addHost(QStringLiteral("Database"), QStringLiteral("db.example"));
    addHost(QString(), QStringLiteral("alpha.example"));
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        show(brightness);
        const QString name = brightness == kit::Brightness::dark ? QStringLiteral("export-key-page-dark.png")
                                                                 : QStringLiteral("export-key-page-light.png");
        const QImage shot = window->grab().toImage();
        EXPECT_TRUE(shot.save(QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name)));
        // The servers' group is set off from the page; each tile is apart from the next, its title
        // and address readable.
        EXPECT_TRUE(qv::test::standsOut(shot, window.get(), window->findChild<Section *>())) << name.toStdString();
        const QList<Tile *> tiles = window->findChildren<Tile *>();
        ASSERT_EQ(tiles.size(), 3);
        for (int i = 0; i < tiles.size(); ++i) {
            EXPECT_TRUE(qv::test::legible(shot, window.get(), tiles[i]->title())) << name.toStdString();
            if (tiles[i]->subtitle()) {
                EXPECT_TRUE(qv::test::legible(shot, window.get(), tiles[i]->subtitle())) << name.toStdString();
            }
            if (i > 0) {
                EXPECT_TRUE(qv::test::apart(window.get(), tiles[i - 1], tiles[i]));
            }
        }
        navigator->pop();
        settle();
        window.reset();
    }
}

} // namespace
} // namespace mobile::keys
