#include "data/vault/Conflicts.h"

#include <gtest/gtest.h>

using namespace vault;

TEST(Conflicts, VersionsAreComparedFieldByFieldWithoutShowingSecrets)
{
    const auto texts = ConflictText::of(QStringLiteral("en"));
    const auto [diffs, same] = Conflicts::diffFields(
        texts,
        QStringLiteral(R"({"label":"a","password":"x","port":22,"group":"0b6f7a52-58a2-4d5e-9f3c-1d2e3f4a5b6c"})"),
        QStringLiteral(
            R"({"label":"a","password":"y","port":22,"group":"1b6f7a52-58a2-4d5e-9f3c-1d2e3f4a5b6c","sv_cloud_region":"eu"})"));
    ASSERT_EQ(diffs.size(), 3u);
    EXPECT_EQ(diffs[0].label, QStringLiteral("Password"));
    EXPECT_EQ(diffs[0].thisValue, QStringLiteral("changed"));
    EXPECT_EQ(diffs[0].otherValue, QStringLiteral("changed"));
    EXPECT_EQ(diffs[1].thisValue, QStringLiteral("linked item"));
    EXPECT_EQ(diffs[2].label, QStringLiteral("Cloud region"));
    EXPECT_EQ(diffs[2].thisValue, QStringLiteral("empty"));
    EXPECT_EQ(same, 2);
    EXPECT_TRUE(Conflicts::diffFields(texts, QStringLiteral("not json"), QString()).first.empty());
}

TEST(Conflicts, NamesAndTexts)
{
    EXPECT_EQ(Conflicts::itemName(QStringLiteral(R"({"label":"","address":"10.0.0.1"})")), QStringLiteral("10.0.0.1"));
    EXPECT_TRUE(Conflicts::itemName(QStringLiteral("[1]")).isEmpty());
    EXPECT_TRUE(Conflicts::itemName(QStringLiteral("nope")).isEmpty());
    const auto english = ConflictText::of(QStringLiteral("de"));
    EXPECT_EQ(english.sameFields(1), QStringLiteral("1 other field is the same"));
    EXPECT_EQ(english.sameFields(0), QStringLiteral("0 other fields are the same"));
    EXPECT_EQ(ConflictText::of(QStringLiteral("it")).conflicts(1), QStringLiteral("1 conflitto"));
    EXPECT_EQ(ConflictText::duplicateOf(QStringLiteral("h"), QString(), 22), QStringLiteral("h:22"));
}

TEST(Conflicts, ARefusedOwnLoginLeadsToItsHostEvenInTheTrash)
{
    AppData data;
    auto login = std::make_shared<Identity>();
    auto host = std::make_shared<Host>();
    host->ssh.identityId = login->id;
    data.identities = {login};
    data.trashedHosts = {host};
    const auto target = Conflicts::refusedTarget(
        data, RefusedItem::fromEntry(login->id, QStringLiteral("identity"), QString()));
    EXPECT_EQ(target.host, host);
    EXPECT_TRUE(Conflicts::refusedInTrash(data, host.get()));
}
