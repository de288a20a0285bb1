// The notice of refused items over a vault kept by the real libzelvik.so: an edit the core
// refuses to store (its vault file closed under the model) gets its line with "Open", which
// leads to the item's place; a screenshot dark and light.
#include "app/kit/Motion.h"
#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/sessions/AppController.h"
#include "app/vaults/VaultNotices.h"
#include "data/vaults/RefusedLines.h"
#include "tests/data/RealVaultFixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QTest>

namespace {

void settleRefused()
{
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

class RefusedReal : public real_vault_test::RealVault { };

} // namespace

TEST_F(RefusedReal, AnEditTheCoreRefusesGetsItsLineAndOpen)
{
    kit::buildTheme();
    kit::Motion::setReduced(true);
    auto model = open();
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("orchard-web");
    host->address = QStringLiteral("10.0.0.7");
    model->data.hosts.push_back(host);
    model->data.changed(host->id);
    ASSERT_TRUE(write(model->data));
    ASSERT_TRUE(model->data.refused().empty());

    auto controller = std::make_unique<app::AppController>(model->data);
    QWidget window;
    window.resize(900, 420);
    std::vector<QString> opened;
    auto *notices = new vaults::VaultNotices(
        *controller, new QLabel(QStringLiteral("content")), false,
        [&opened](QWidget *, const vaults::RefusedLine &line) { opened.push_back(line.item.key); }, &window);
    notices->resize(window.size());
    window.show();
    settleRefused();
    ASSERT_FALSE(window.findChild<QWidget *>(QStringLiteral("refused-notice")) &&
                 window.findChild<QWidget *>(QStringLiteral("refused-notice"))->isVisibleTo(&window));

    // The core closes the vault file: the next edit is refused by the core itself.
    testing_support::awaitTask(core::vault::vaultLock());
    host->label = QStringLiteral("orchard-web-2");
    model->data.changed(host->id);
    write(model->data);
    ASSERT_FALSE(model->data.refused().empty()) << "the core refused the update";
    settleRefused();
    auto *notice = window.findChild<QWidget *>(QStringLiteral("refused-notice"));
    ASSERT_TRUE(notice && notice->isVisibleTo(&window));
    const vault::RefusedItem first = model->data.refused().front();
    EXPECT_EQ(first.itemId, host->id);
    auto *line = window.findChild<QWidget *>(QStringLiteral("refused-") + first.key);
    ASSERT_TRUE(line && line->isVisibleTo(&window));
    auto *openButton = window.findChild<QAbstractButton *>(QStringLiteral("refused-open-") + first.key);
    ASSERT_TRUE(openButton && openButton->isVisibleTo(&window)) << "a server has a place to open";
    for (kit::Brightness b : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::applyAppearance(b);
        settleRefused();
        EXPECT_TRUE(
            window.grab().save(QDir(QStringLiteral(QV_TEST_OUTPUT_DIR))
                                   .filePath(b == kit::Brightness::dark ? QStringLiteral("refused-real-dark.png")
                                                                        : QStringLiteral("refused-real-light.png"))));
    }
    kit::applyAppearance(kit::Brightness::dark);
    QTest::mouseClick(openButton, Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<QString>{first.key});
    delete notices;
    controller.reset();
    kit::Motion::setReduced(false);
}
