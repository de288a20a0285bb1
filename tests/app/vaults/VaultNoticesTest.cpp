// The notices over the content: refused lines as a table, three lines and the rest counted,
// closing and a new key, the save problem raised by a failed write and gone after a good one,
// the repaired vault once; desktop and phone forms, screenshots dark and light.

#include "app/vaults/VaultNotices.h"
#include "app/kit/Motion.h"
#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/sessions/AppController.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/PortRule.h"
#include "data/vault/Snippet.h"
#include "data/vaults/RefusedLines.h"
#include "tests/data/FakeStore.h"
#include "tests/support/AwaitTask.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

vault::RefusedItem refused(const char *key, const char *type, vault::RefusalReason reason,
                           std::optional<QString> itemId = std::nullopt, std::optional<QString> name = std::nullopt)
{
    vault::RefusedItem item;
    item.key = QString::fromUtf8(key);
    item.type = QString::fromUtf8(type);
    item.reason = reason;
    item.itemId = std::move(itemId);
    item.name = std::move(name);
    return item;
}

void settleNotices()
{
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

class Notices : public testing::Test {
protected:
    void SetUp() override
    {
        kit::buildTheme();
        kit::Motion::setReduced(true);
        controller = std::make_unique<app::AppController>(data);
    }
    void TearDown() override
    {
        window.reset();
        controller.reset();
        kit::T::usePalette(kit::Brightness::dark);
        kit::Motion::setReduced(false);
    }
    vaults::VaultNotices *show(bool phone)
    {
        window = std::make_unique<QWidget>();
        window->resize(phone ? 390 : 900, phone ? 700 : 420);
        auto *content = new QLabel(QStringLiteral("content"));
        notices = new vaults::VaultNotices(
            *controller, content, phone,
            [this](QWidget *, const vaults::RefusedLine &line) { opened.push_back(line.item.key); }, window.get());
        notices->resize(window->size());
        window->show();
        settleNotices();
        return notices;
    }
    bool shows(const QString &key) const
    {
        for (QWidget *w : window->findChildren<QWidget *>(key))
            if (w->isVisibleTo(window.get())) return true;
        return false;
    }
    void shoot(const QString &name)
    {
        for (kit::Brightness b : {kit::Brightness::dark, kit::Brightness::light}) {
            kit::applyAppearance(b);
            settleNotices();
            EXPECT_TRUE(
                window->grab().save(QDir(QStringLiteral(QV_TEST_OUTPUT_DIR))
                                        .filePath(name +
                                                  (b == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                              : QStringLiteral("-light.png")))));
        }
        kit::applyAppearance(kit::Brightness::dark);
    }

    FakeStore store;
    vault::AppData data{&store};
    std::unique_ptr<app::AppController> controller;
    std::unique_ptr<QWidget> window;
    vaults::VaultNotices *notices = nullptr;
    std::vector<QString> opened;
};

} // namespace

TEST(RefusedLines, AsATable)
{
    vault::AppData data;
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("orchard-web");
    auto rule = std::make_shared<vault::PortRule>();
    auto trashed = std::make_shared<vault::Snippet>();
    trashed->label = QStringLiteral("restart nginx");
    data.hosts = {host};
    data.portRules = {rule};
    data.trashedSnippets = {trashed};
    const vaults::VaultViewTexts en(QStringLiteral("en"));
    struct Case {
        vault::RefusedItem item;
        QString label;
        QString reason;
        bool found;
        bool inTrash;
    };
    using R = vault::RefusalReason;
    const std::vector<Case> cases = {
        {refused("h", "host", R::other, host->id), "Server orchard-web", "One of its values was not accepted.", true,
         false},
        {refused("r", "port_rule", R::port, rule->id), "Tunnel", "A port is not valid. Use a number from 1 to 65535.",
         true, false},
        {refused("s", "snippet", R::link, trashed->id), "Command restart nginx",
         "It points to an item that is no longer there.", true, true},
        {refused("t", "tag", R::other, std::nullopt, QStringLiteral("prod")), "Tag prod",
         "One of its values was not accepted.", false, false},
        {refused("p", "snippet_package", R::other), "Command folder", "One of its values was not accepted.", false,
         false},
        {refused("x", "whatever", R::other, QStringLiteral("gone")), "Item", "One of its values was not accepted.",
         false, false},
    };
    for (const Case &c : cases) {
        const vaults::RefusedLine line = vaults::refusedLine(en, data, c.item);
        EXPECT_EQ(line.label(), c.label) << c.item.key.toStdString();
        EXPECT_EQ(line.reason, c.reason) << c.item.key.toStdString();
        EXPECT_EQ(line.target.found(), c.found) << c.item.key.toStdString();
        EXPECT_EQ(line.inTrash, c.inTrash) << c.item.key.toStdString();
    }
    EXPECT_EQ(vaults::moreRefusedText(en, 5), QStringLiteral("And 2 more"));
    EXPECT_FALSE(vaults::moreRefusedText(en, 3));
    EXPECT_EQ(vaults::moreRefusedText(vaults::VaultViewTexts(QStringLiteral("it")), 5), QStringLiteral("E altri 2"));
}

TEST(RefusedLines, DismissingAndNewKeys)
{
    vaults::RefusedDismissal dismissal;
    using R = vault::RefusalReason;
    const std::vector<vault::RefusedItem> two{refused("a", "tag", R::other), refused("b", "tag", R::other)};
    struct Step {
        std::vector<vault::RefusedItem> items;
        bool dismiss;
        bool shows;
    };
    const std::vector<Step> steps = {
        {two, false, true},  {two, true, false},
        {two, false, false}, {{refused("a", "tag", R::other), refused("c", "tag", R::other)}, false, true},
        {{}, false, false},  {two, false, true},
    };
    int at = 0;
    for (const Step &s : steps) {
        if (s.dismiss) dismissal.dismiss(s.items);
        EXPECT_EQ(dismissal.shows(s.items), s.shows) << "step " << at;
        ++at;
    }
}

TEST_F(Notices, FiveRefusedShowThreeLinesAndTheRestAndCloseUntilANewOne)
{
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("orchard-web");
    data.hosts = {host};
    show(false);
    EXPECT_FALSE(shows(QStringLiteral("refused-notice")));
    using R = vault::RefusalReason;
    data.setRefused({refused("k1", "host", R::port, host->id), refused("k2", "tag", R::other, std::nullopt, "prod"),
                     refused("k3", "snippet_package", R::link), refused("k4", "tag", R::other),
                     refused("k5", "tag", R::other)});
    settleNotices();
    ASSERT_TRUE(shows(QStringLiteral("refused-notice")));
    EXPECT_TRUE(shows(QStringLiteral("refused-k1")));
    EXPECT_TRUE(shows(QStringLiteral("refused-k3")));
    EXPECT_FALSE(shows(QStringLiteral("refused-k4")));
    auto *more = window->findChild<QLabel *>(QStringLiteral("refused-more"));
    ASSERT_TRUE(more);
    EXPECT_EQ(more->text(), QStringLiteral("And 2 more"));
    EXPECT_TRUE(shows(QStringLiteral("refused-open-k1")));
    EXPECT_FALSE(shows(QStringLiteral("refused-open-k2"))) << "nothing to open";
    shoot(QStringLiteral("refused-notice"));
    QTest::mouseClick(window->findChild<QAbstractButton *>(QStringLiteral("refused-open-k1")), Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("k1")});

    QTest::mouseClick(window->findChild<QAbstractButton *>(QStringLiteral("refused-close")), Qt::LeftButton);
    settleNotices();
    EXPECT_FALSE(shows(QStringLiteral("refused-notice")));
    data.setRefused({refused("k1", "host", R::port, host->id), refused("k6", "tag", R::other)});
    settleNotices();
    EXPECT_TRUE(shows(QStringLiteral("refused-notice"))) << "a new key brings it back";
    EXPECT_TRUE(shows(QStringLiteral("refused-k1")));
}

TEST_F(Notices, AFailedSaveRaisesTheBarAndTheNextGoodOneTakesItAway)
{
    show(true);
    store.failuresLeft = 1;
    data.hosts = {std::make_shared<vault::Host>()};
    data.changed(data.hosts.front()->id);
    EXPECT_FALSE(testing_support::awaitTask(data.flush()));
    settleNotices();
    ASSERT_TRUE(shows(QStringLiteral("save-problem")));
    EXPECT_TRUE(shows(QStringLiteral("save-problem-retry")));
    notices->showRecovery(vaults::RecoveryReport{true});
    settleNotices();
    EXPECT_TRUE(shows(QStringLiteral("vault-repaired")));
    shoot(QStringLiteral("phone-save-problem"));
    QTest::mouseClick(window->findChild<QAbstractButton *>(QStringLiteral("save-problem-retry")), Qt::LeftButton);
    ASSERT_TRUE(testing_support::spinUntil([&] { return !data.writeProblem(); }, 3000));
    settleNotices();
    EXPECT_FALSE(shows(QStringLiteral("save-problem")));
    QTest::mouseClick(window->findChild<QAbstractButton *>(QStringLiteral("vault-repaired-close")), Qt::LeftButton);
    settleNotices();
    EXPECT_FALSE(shows(QStringLiteral("vault-repaired")));
}
