// The trash's clock: items dated on the device's clock are moved once the server's clock is
// known, and only those items; expiry counts local calendar days across summer-time changes.

#include "data/vault/AppData.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace vault;
using namespace std::chrono_literals;

namespace {

const QDateTime kNow(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);

std::shared_ptr<SshKey> keyNamed(const QString &label)
{
    auto key = std::make_shared<SshKey>();
    key->label = label;
    return key;
}

// A model on a fixed device clock whose server clock is not known yet.
class DeviceClockTest : public testing::Test {
protected:
    AppData data;
    void SetUp() override
    {
        data.setDeviceClock([] { return kNow; });
        data.forgetClock();
    }
};

} // namespace

TEST_F(DeviceClockTest, APurgedItemLeavesNoMarkForTheItemThatTakesItsPlace)
{
    auto key = keyNamed(QStringLiteral("old"));
    data.keys = {key};
    data.trash(key);
    const void *address = key.get();
    data.purge(key);
    key.reset();

    // Read from a vault, dated on the server's clock; its memory may well be the purged key's.
    auto next = keyNamed(QStringLiteral("new"));
    const QDateTime serverTime = kNow.addDays(-1);
    next->trashedAt = serverTime;
    data.trashedKeys.push_back(next);
    data.setClockOffset(2h);
    EXPECT_EQ(*next->trashedAt, serverTime) << (next.get() == address ? "at the purged key's address" : "elsewhere");
}

TEST_F(DeviceClockTest, ARestoredItemIsNotMovedLater)
{
    auto key = keyNamed(QStringLiteral("k"));
    data.keys = {key};
    data.trash(key);
    data.restore(key);
    const QDateTime serverTime = kNow.addDays(-2);
    key->trashedAt = serverTime; // trashed again elsewhere, on the server's clock, and synced in
    data.keys.clear();
    data.trashedKeys = {key};
    data.setClockOffset(2h);
    EXPECT_EQ(*key->trashedAt, serverTime);
}

TEST_F(DeviceClockTest, AReloadKeepsOnlyTheMarksOfItemsStillTrashedAtTheirDeviceTime)
{
    auto kept = keyNamed(QStringLiteral("kept"));
    auto changed = keyNamed(QStringLiteral("changed"));
    data.keys = {kept, changed};
    data.trash(kept);
    data.trash(changed);

    // The reload brings fresh records: one as this device wrote it, one trashed again on another
    // device meanwhile.
    AppData fresh;
    auto keptAgain = std::make_shared<SshKey>(*kept);
    keptAgain->trashedAt = kept->trashedAt->toUTC();
    auto changedAgain = std::make_shared<SshKey>(*changed);
    const QDateTime elsewhere = kNow.addSecs(-600);
    changedAgain->trashedAt = elsewhere;
    fresh.trashedKeys = {keptAgain, changedAgain};
    data.replaceWith(fresh);

    data.setClockOffset(2h);
    EXPECT_EQ(*keptAgain->trashedAt, kNow.addSecs(7200)) << "still dated on this device's clock";
    EXPECT_EQ(*changedAgain->trashedAt, elsewhere);
}

namespace {

// An item trashed at noon on the day before a change to or from summer time in Rome.
struct DstCase {
    const char *name;
    QDate trashedOn;
    qint64 utcHoursToExpiry; // 30 local days are one hour less or more than 30 × 24 hours
};

const DstCase kDstCases[] = {
    {"to summer time", QDate(2024, 3, 30), 30 * 24 - 1},
    {"to winter time", QDate(2024, 10, 26), 30 * 24 + 1},
};

// Sets TZ for the process while it lives, so that the system's local time is Rome's.
class ProcessZone final {
public:
    explicit ProcessZone(const char *zone)
    {
        if (const char *was = std::getenv("TZ")) _was = was;
        qputenv("TZ", zone);
        tzset();
    }
    ~ProcessZone()
    {
        if (_was) qputenv("TZ", _was->c_str());
        else qunsetenv("TZ");
        tzset();
    }
    ProcessZone(const ProcessZone &) = delete;
    ProcessZone &operator=(const ProcessZone &) = delete;

private:
    std::optional<std::string> _was;
};

// Puts a key trashed on the case's day (as read back from the vault, in UTC) in the model and
// checks it stays until 30 local days later at the same clock time, and goes then.
void checkExpiry(AppData &data, const QTimeZone &rome, const DstCase &c)
{
    const QDateTime trashedAt = QDateTime(c.trashedOn, QTime(12, 0), rome).toUTC();
    const QDateTime expiry(c.trashedOn.addDays(30), QTime(12, 0), rome);
    ASSERT_EQ(trashedAt.secsTo(expiry), c.utcHoursToExpiry * 3600) << "the case crosses a change";
    EXPECT_EQ(data.trashExpiry(trashedAt), expiry);

    QDateTime clock = expiry.addMSecs(-1);
    data.setDeviceClock([&] { return clock; });
    auto key = keyNamed(QStringLiteral("k"));
    key->trashedAt = trashedAt;
    data.trashedKeys = {key};
    data.purgeExpiredTrash();
    EXPECT_EQ(data.trashedKeys.size(), 1u) << "kept until noon of the 30th local day";
    clock = expiry;
    data.purgeExpiredTrash();
    EXPECT_TRUE(data.trashedKeys.empty()) << "gone at noon of the 30th local day";
}

} // namespace

TEST(TrashExpiry, ThirtyLocalDaysInAGivenZone)
{
    const QTimeZone rome("Europe/Rome");
    ASSERT_TRUE(rome.isValid());
    for (const DstCase &c : kDstCases) {
        SCOPED_TRACE(c.name);
        AppData data;
        data.setTimeZone(rome);
        checkExpiry(data, rome, c);
    }
}

TEST(TrashExpiry, ThirtyLocalDaysInTheProcessZone)
{
    const QTimeZone rome("Europe/Rome");
    ASSERT_TRUE(rome.isValid());
    const ProcessZone zone("Europe/Rome");
    for (const DstCase &c : kDstCases) {
        SCOPED_TRACE(c.name);
        AppData data;
        checkExpiry(data, rome, c);
    }
}
