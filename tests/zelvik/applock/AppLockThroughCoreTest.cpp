// The app lock through the real libzelvik.so, driven by its C entry points as the app drives it:
// a PIN set on the open vault, the vault locked, the remembered opening refused, wrong PINs with
// their waits (passed on the test clock) until the tenth wipes the PIN, the password that still
// opens, a new PIN that opens, and the lock turned off again.

#include "core_api/wire/records/AppLockRecords.h"

#include "tests/support/RealCore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace zelvik::applock {
namespace {

namespace fs = std::filesystem;
using qv::test::RealCore;
using Bytes = std::vector<uint8_t>;
using OptText = std::optional<std::string>;
using OptBytes = std::optional<Bytes>;

enum : int32_t {
    kClearNotes = 47,
    kEnable = 49,
    kInfo = 51,
    kSetPin = 53,
    kStatus = 54,
    kUnlockPin = 56,
    kDisable = 48,
    kLocalKeyRef = 166,
    kVaultCreate = 382,
    kVaultLock = 391,
    kVaultUnlock = 416,
    kVaultUnlockRemembered = 417,
};

bool succeeded(const RealCore::Message &m) { return !m.empty() && m[0] == uint8_t(wire::ReplyAction::Success); }

std::string errorOf(const RealCore::Message &m)
{
    if (m.empty() || m[0] != uint8_t(wire::ReplyAction::Error)) return {};
    wire::Reader reader(m.data() + 1, m.size() - 1);
    return reader.string();
}

template<class T> T resultOf(const RealCore::Message &m)
{
    T out{};
    EXPECT_TRUE(succeeded(m)) << errorOf(m);
    if (!succeeded(m)) return out;
    wire::Reader reader(m.data() + 1, m.size() - 1);
    wire::decode(reader, out);
    return out;
}

std::string fileBytes(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether `pin` stands in `bytes` as a value of its own. Six digits also turn up by chance inside
// the hex and base64 texts a vault holds (about once in a few hundred runs), always between other
// letters of those alphabets, so only a match with none beside it counts.
bool standsAlone(const std::string &bytes, const std::string &pin)
{
    const auto encoded = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '/';
    };
    for (size_t at = bytes.find(pin); at != std::string::npos; at = bytes.find(pin, at + 1)) {
        const bool before = at > 0 && encoded(bytes[at - 1]);
        const bool after = at + pin.size() < bytes.size() && encoded(bytes[at + pin.size()]);
        if (!before && !after) return true;
    }
    return false;
}

class AppLockThroughCore : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(core.loaded()) << core.loadError();
        if (!std::getenv("QV_TEST_KEYRING")) GTEST_SKIP() << "needs the private keyring of with-keyring.sh";
        std::random_device random;
        root = fs::temp_directory_path() / ("qv-applock-core-" + std::to_string(random()));
        fs::create_directories(root / "support");
        dbPath = (root / "support" / "vault.db").string();
        clockFile = root / "clock";
        setClock(1'800'000'000'000);
        setenv("QUORVANE_TEST_CLOCK_FILE", clockFile.c_str(), 1);
        keyRef = resultOf<Bytes>(core.async(kLocalKeyRef));
    }
    void TearDown() override
    {
        if (!root.empty()) {
            core.async(kVaultLock);
            unsetenv("QUORVANE_TEST_CLOCK_FILE");
            std::error_code ec;
            fs::remove_all(root, ec);
        }
    }
    void setClock(int64_t ms)
    {
        now = ms;
        std::ofstream(clockFile) << ms;
    }
    wire::PinAnswer tryPin(const std::string &pin)
    {
        return resultOf<wire::PinAnswer>(core.async(kUnlockPin, dbPath, keyRef, pin, OptText(secretKey)));
    }
    std::optional<wire::AppLockInfo> status()
    {
        return resultOf<std::optional<wire::AppLockInfo>>(core.async(kStatus, dbPath, keyRef));
    }

    RealCore &core = RealCore::instance();
    fs::path root;
    fs::path clockFile;
    std::string dbPath;
    Bytes keyRef;
    std::string secretKey;
    int64_t now = 0;
    static constexpr const char *kPassword = "a long vault password for the lock";
};

TEST_F(AppLockThroughCore, PinRightWrongWaitingWipedAndThePasswordAlwaysOpens)
{
#ifndef QV_APPLOCK_TEST_CLOCK
    GTEST_SKIP() << "the waits pass on the test clock of test builds (QV_TEST_BUILD)";
#endif
    const auto created = core.async(kVaultCreate, dbPath, keyRef, std::string("lock@vault.invalid"),
                                    std::string(kPassword));
    ASSERT_TRUE(succeeded(created)) << errorOf(created);
    {
        wire::Reader reader(created.data() + 1, created.size() - 1);
        std::string recovery;
        wire::decode(reader, recovery);
        wire::decode(reader, secretKey);
    }
    EXPECT_FALSE(resultOf<std::optional<wire::AppLockInfo>>(core.async(kInfo)).has_value());
    ASSERT_TRUE(succeeded(core.async(kEnable, OptBytes(), OptText("482019"))));
    ASSERT_TRUE(succeeded(core.async(kVaultLock)));

    // Locked with a lock on, the device does not open the vault by itself.
    EXPECT_FALSE(succeeded(core.async(kVaultUnlockRemembered, dbPath, keyRef, OptText(secretKey))));
    const auto locked = status();
    ASSERT_TRUE(locked);
    EXPECT_TRUE(locked->pinOn);

    EXPECT_EQ(tryPin("482019").status, "opened");
    ASSERT_TRUE(succeeded(core.async(kVaultLock)));

    for (uint32_t tries = 1; tries < 10; ++tries) {
        const auto wrong = tryPin("111111");
        ASSERT_EQ(wrong.status, "wrong") << tries;
        EXPECT_EQ(wrong.triesLeft, 10 - tries);
        if (wrong.waitSeconds > 0) {
            EXPECT_EQ(tryPin("482019").status, "wait");
            EXPECT_EQ(status()->waitSeconds, wrong.waitSeconds);
            setClock(now + int64_t(wrong.waitSeconds) * 1000);
        }
    }
    EXPECT_EQ(tryPin("111111").status, "wiped");
    const auto wiped = status();
    ASSERT_TRUE(wiped);
    EXPECT_FALSE(wiped->pinOn);
    EXPECT_TRUE(wiped->pinOff);
    EXPECT_FALSE(succeeded(core.async(kUnlockPin, dbPath, keyRef, std::string("482019"), OptText(secretKey))));

    // The password opens; a new PIN opens; the notes clear.
    const auto opened = core.async(kVaultUnlock, dbPath, keyRef, std::string(kPassword), OptText(secretKey));
    ASSERT_TRUE(succeeded(opened)) << errorOf(opened);
    EXPECT_TRUE(succeeded(core.async(kClearNotes)));
    EXPECT_TRUE(succeeded(core.async(kSetPin, OptText("907312"))));
    ASSERT_TRUE(succeeded(core.async(kVaultLock)));
    EXPECT_FALSE(succeeded(core.async(kVaultUnlockRemembered, dbPath, keyRef, OptText(secretKey))));
    EXPECT_EQ(tryPin("907312").status, "opened");
    const auto info = resultOf<std::optional<wire::AppLockInfo>>(core.async(kInfo));
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->pinOn);
    EXPECT_FALSE(info->pinOff);

    // No PIN in the vault file or the lock's own file.
    for (const fs::path &file : {fs::path(dbPath), root / "support" / "app-lock.sealed"}) {
        const std::string bytes = fileBytes(file);
        EXPECT_FALSE(bytes.empty()) << file;
        for (const char *pin : {"482019", "907312"}) EXPECT_FALSE(standsAlone(bytes, pin)) << file;
    }

    // Off again: the device opens the vault by itself once more.
    ASSERT_TRUE(succeeded(core.async(kDisable)));
    ASSERT_TRUE(succeeded(core.async(kVaultLock)));
    EXPECT_FALSE(status().has_value());
    const auto remembered = core.async(kVaultUnlockRemembered, dbPath, keyRef, OptText(secretKey));
    EXPECT_TRUE(succeeded(remembered)) << errorOf(remembered);
}

TEST_F(AppLockThroughCore, OperationsOnTheOpenVaultRefuseWhileItIsLocked)
{
    ASSERT_TRUE(succeeded(core.async(kVaultLock)));
    EXPECT_EQ(errorOf(core.async(kEnable, OptBytes(), OptText("123456"))), "0|vault_locked|The vault is locked.");
    EXPECT_FALSE(errorOf(core.async(kInfo)).empty());
    EXPECT_FALSE(errorOf(core.async(kStatus, dbPath, keyRef)).empty()); // no vault file there
}

} // namespace
} // namespace zelvik::applock
