// The end-to-end layer of a share: the two sides of an exchange agree on the check code and the
// channel, a swapped key changes the code and breaks the link proof, and sealed messages refuse
// replays, forgeries and keys of before.
#include "zelvik/share/ShareSeal.h"

#include <gtest/gtest.h>

using namespace zelvik::share;

namespace {

TEST(ShareSeal, BothSidesAgreeAndASwappedKeyShows)
{
    KeyPair host;
    KeyPair guest;
    KeyPair middle;
    EXPECT_EQ(checkCode(host.publicKey, guest.publicKey).size(), 7u);
    EXPECT_EQ(checkCode(host.publicKey, guest.publicKey), checkCode(host.publicKey, guest.publicKey));
    EXPECT_NE(checkCode(host.publicKey, guest.publicKey), checkCode(middle.publicKey, guest.publicKey));
    EXPECT_TRUE(sameKey(commitmentOf(guest.publicKey), commitmentOf(guest.publicKey)));
    EXPECT_FALSE(sameKey(commitmentOf(guest.publicKey), commitmentOf(middle.publicKey)));

    const std::string secret(32, 's');
    const Key proof = linkProof(secret, "guest", host.publicKey, guest.publicKey);
    EXPECT_TRUE(sameKey(proof, linkProof(secret, "guest", host.publicKey, guest.publicKey)));
    EXPECT_FALSE(sameKey(proof, linkProof(secret, "host", host.publicKey, guest.publicKey)));
    EXPECT_FALSE(sameKey(proof, linkProof(secret, "guest", middle.publicKey, guest.publicKey)));
    EXPECT_FALSE(sameKey(proof, linkProof(std::string(32, 't'), "guest", host.publicKey, guest.publicKey)));

    Channel atHost;
    Channel atGuest;
    ASSERT_TRUE(atHost.asHost(host, guest.publicKey));
    ASSERT_TRUE(atGuest.asGuest(guest, host.publicKey));
    const std::string sealed = atGuest.seal(R"({"t":"hello"})");
    EXPECT_EQ(sealed.find("hello"), std::string::npos);
    EXPECT_EQ(atHost.open(sealed), R"({"t":"hello"})");
    EXPECT_FALSE(atHost.open(sealed)) << "a replay";
    std::string forged = atGuest.seal("x");
    forged.back() = static_cast<char>(forged.back() ^ 1);
    EXPECT_FALSE(atHost.open(forged));
    EXPECT_EQ(atGuest.open(atHost.seal("back")), "back");
}

TEST(ShareSeal, AGroupKeyOfBeforeOpensNothingNew)
{
    GroupKey group;
    group.renew();
    GroupReader reader;
    reader.key = group.key;
    reader.epoch = group.epoch;
    reader.known = true;
    const auto first = reader.open(group.seal('F', "screen"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->first, 'F');
    EXPECT_EQ(first->second, "screen");

    // One who left keeps the old key: the next frame is under another.
    group.renew();
    EXPECT_FALSE(reader.open(group.seal('F', "after")));
    GroupReader stale;
    stale.key = reader.key;
    stale.epoch = group.epoch; // claiming the new epoch does not help
    stale.known = true;
    EXPECT_FALSE(stale.open(group.seal('F', "after")));
}

// The relay may pass the newest screen ahead of the key it was sealed under: it is kept, the
// newest few of the latest epoch only, and opens once that key comes.
TEST(ShareSeal, AMessageOfALaterEpochWaitsForItsKey)
{
    GroupKey group;
    group.renew();
    GroupReader reader;
    EXPECT_FALSE(reader.open(group.seal('F', "first"))) << "before any key";
    auto opened = reader.take(group.key, group.epoch);
    ASSERT_EQ(opened.size(), 1u) << "the first key opens the screen that came before it";
    EXPECT_EQ(opened[0], GroupReader::Opened('F', "first"));

    const Key before = group.key;
    group.renew();
    const uint32_t second = group.epoch;
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(reader.open(group.seal('F', "early-" + std::to_string(i))));
    const Key secondKey = group.key;
    group.renew();
    const std::string third = group.seal('J', "pointers");
    EXPECT_FALSE(reader.open(third));
    EXPECT_TRUE(reader.take(before, 1).empty()) << "an old key opens none of it";
    EXPECT_TRUE(reader.take(secondKey, second).empty()) << "the second epoch's were dropped for the third's";
    opened = reader.take(group.key, group.epoch);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], GroupReader::Opened('J', "pointers"));
    EXPECT_FALSE(reader.open(third)) << "a replay";

    // Of one epoch, the newest are kept, in the order they came.
    group.renew();
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(reader.open(group.seal('F', std::to_string(i))));
    opened = reader.take(group.key, group.epoch);
    ASSERT_EQ(opened.size(), GroupReader::kMaxEarly);
    for (size_t i = 0; i < opened.size(); ++i)
        EXPECT_EQ(opened[i].second, std::to_string(6 - GroupReader::kMaxEarly + i));
    EXPECT_TRUE(reader.early.empty());
    EXPECT_EQ(reader.open(group.seal('F', "now")), GroupReader::Opened('F', "now"));
}

} // namespace
