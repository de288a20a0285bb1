// The fingerprint check: the groups asked, typing and pasting, and the verdicts told.

#include "app/keys/views/FingerprintAsk.h"
#include "app/keys/service/ExportTargets.h"
#include "data/keys/FingerprintCheck.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace keys {
namespace {

const QString kPrint = QStringLiteral("A1B2 C3D4 E5F6 0718 293A 4B5C 6D7E 8F90");

TEST(FingerprintCheck, AskedGroupsAreThreeDistinctAscendingAndVary)
{
    std::set<std::array<int, 3>> seen;
    for (int i = 0; i < 200; ++i) {
        const auto asked = pickAskedGroups();
        EXPECT_TRUE(asked[0] >= 1 && asked[0] < asked[1] && asked[1] < asked[2] && asked[2] <= 8);
        seen.insert(asked);
    }
    // 56 choices: 200 draws of a secure source see many of them.
    EXPECT_GT(seen.size(), 20u);
}

TEST(FingerprintCheck, TypedAndPastedGroups)
{
    struct Case {
        const char *name;
        QMap<int, QString> typed;
        std::optional<QString> pasted;
        FingerprintVerdict expected;
    };
    const std::array<int, 3> asked{2, 5, 7};
    const std::vector<Case> cases = {
        {"nothing typed", {}, std::nullopt, {std::nullopt, false}},
        {"a correct beginning", {{2, QStringLiteral("c3")}}, std::nullopt, {std::nullopt, false}},
        {"all three right, any case",
         {{2, QStringLiteral("c3d4")}, {5, QStringLiteral("293A")}, {7, QStringLiteral("6d7e")}},
         std::nullopt,
         {std::nullopt, true}},
        {"a wrong group", {{2, QStringLiteral("C3D4")}, {5, QStringLiteral("2930")}}, std::nullopt, {5, false}},
        {"a wrong beginning", {{2, QStringLiteral("D")}}, std::nullopt, {2, false}},
        {"pasted whole", {}, QStringLiteral("a1b2c3d4e5f60718293a4b5c6d7e8f90"), {std::nullopt, true}},
        {"pasted, wrong where not asked", {}, QStringLiteral("A1B2C3D4E5F60718293A4B5C6D7E8F91"), {8, false}},
        {"pasted, one group too many", {}, kPrint + QStringLiteral(" 1234"), {9, false}},
        {"pasted, short", {}, QStringLiteral("A1B2C3D4"), {std::nullopt, false}},
    };
    for (const Case &c : cases) EXPECT_EQ(checkAskedGroups(kPrint, asked, c.typed, c.pasted), c.expected) << c.name;
    // A fingerprint with fewer groups than asked for never matches by typing.
    EXPECT_EQ(checkAskedGroups(QStringLiteral("A1B2 C3D4"), asked, {{2, QStringLiteral("C3D4")}}, std::nullopt),
              (FingerprintVerdict{std::nullopt, false}));
}

TEST(FingerprintAskWidget, TypingMovesOnAndTellsEachChangeOfVerdictOnce)
{
    std::vector<bool> told;
    FingerprintAsk ask(kPrint, QStringLiteral("ana@example.com"), QStringLiteral("en"),
                       [&told](bool match) { told.push_back(match); });
    ask.setAsked({2, 5, 7});
    ask.show();
    QTest::keyClicks(ask.box(2), QStringLiteral("c3d4"));
    EXPECT_EQ(ask.box(2)->text(), QStringLiteral("C3D4"));
    EXPECT_TRUE(ask.box(5)->hasFocus() || !ask.isActiveWindow());
    QTest::keyClicks(ask.box(5), QStringLiteral("29 3a"));
    EXPECT_EQ(ask.box(5)->text(), QStringLiteral("293A"));
    EXPECT_TRUE(told.empty());
    QTest::keyClicks(ask.box(7), QStringLiteral("6D7E"));
    EXPECT_EQ(told, std::vector<bool>{true});
    EXPECT_FALSE(ask.findChild<QWidget *>(QStringLiteral("fingerprint-ask-match"))->isHidden());
    // Each complete box carries its mark; a box still being typed does not.
    for (const char *mark : {"ask-group-mark-2", "ask-group-mark-5", "ask-group-mark-7"})
        EXPECT_FALSE(ask.findChild<QWidget *>(QLatin1String(mark))->isHidden()) << mark;
    QTest::keyClick(ask.box(7), Qt::Key_Backspace);
    EXPECT_TRUE(ask.findChild<QWidget *>(QStringLiteral("ask-group-mark-7"))->isHidden());
    QTest::keyClicks(ask.box(7), QStringLiteral("F"));
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    EXPECT_EQ(ask.verdict().differs, 7);
    EXPECT_FALSE(ask.findChild<QWidget *>(QStringLiteral("fingerprint-ask-mismatch"))->isHidden());
    // A whole fingerprint pasted into one box fills the three and is checked whole.
    ask.box(2)->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("A1B2-C3D4-E5F6-0718-293A-4B5C-6D7E-8F90"));
    QTest::keyClick(ask.box(2), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(ask.box(5)->text(), QStringLiteral("293A"));
    EXPECT_EQ(ask.box(7)->text(), QStringLiteral("6D7E"));
    EXPECT_EQ(told, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(ask.findChild<QWidget *>(QStringLiteral("ask-group-skip-1")));
}

TEST(ExportTargets, OnlyHostsWithAnAddressMatchingTitleOrAddress)
{
    vault::AppData data;
    const auto add = [&](const QString &label, const QString &address) {
        auto host = std::make_shared<vault::Host>();
        host->label = label;
        host->address = address;
        data.hosts.push_back(host);
        return host;
    };
    const auto db = add(QStringLiteral("prod-db"), QStringLiteral("10.0.0.5"));
    const auto web = add(QStringLiteral("Web"), QStringLiteral("web.example.com"));
    add(QStringLiteral("no address"), QString());
    const auto untitled = add(QString(), QStringLiteral("192.168.1.9"));
    const auto ids = [&](const QString &filter) {
        QStringList out;
        for (const auto &host : exportTargets(data, filter, QStringLiteral("en"))) out << host->id;
        return out;
    };
    EXPECT_EQ(ids(QString()), (QStringList{untitled->id, db->id, web->id}));
    EXPECT_EQ(ids(QStringLiteral("PROD")), QStringList{db->id});
    EXPECT_EQ(ids(QStringLiteral("example")), QStringList{web->id});
    EXPECT_EQ(ids(QStringLiteral("ssh root@10.0.0.5")), QStringList{});
    EXPECT_EQ(ids(QStringLiteral("address")), QStringList{});
}

} // namespace
} // namespace keys
