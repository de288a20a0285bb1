// The app lock's store on a vault module of its own: a PIN that opens, wrong PINs counted with
// growing waits (the clock set back does not shorten one) and both quick ways in wiped at the
// tenth, the remembered opening kept out while the lock is on and back once it is off, the
// password that always opens, biometric keys, no PIN anywhere in the files, and an earlier copy
// of the state put back that neither resets the count nor brings a wiped PIN back.

#include "zelvik/applock/AppLockCore.h"
#include "zelvik/vault/Vault.h"
#include "zelvik/vault/VaultError.h"

#include "tests/zelvik/vault/VaultFixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zelvik::applock {
namespace {

using vault::test::VaultFixture;

class AppLockCoreTest : public VaultFixture {
protected:
    void SetUp() override
    {
        VaultFixture::SetUp();
        kit = createVault();
        core = std::make_unique<AppLockCore>(*module, [this] { return now; });
        core->setPinCost(crypto::Sodium::lightCost());
        module->setAppLockCheck([this](const std::filesystem::path &path, const crypto::SecureBytes &key,
                                       const std::string &uuid) { return core->guards(path, key, uuid); });
        keyRef = module->keychainLocalKeyRef();
    }
    void TearDown() override
    {
        core.reset();
        VaultFixture::TearDown();
    }
    PinResult tryPin(const std::string &pin) { return core->unlockPin(vaultPath, keyRef, pin, kit.secretKey); }
    void lock() { module->vaultLock(); }
    std::string stateBytes() { return fileBytes(supportFolder / AppLockCore::kFileName); }

    vault::NewKit kit;
    int64_t now = 1'800'000'000'000;
    std::unique_ptr<AppLockCore> core;
    std::vector<uint8_t> keyRef;
};

TEST_F(AppLockCoreTest, ThePinOpensAndTheRememberedOpeningStaysOutUntilTheLockIsOff)
{
    EXPECT_EQ(core->info(), std::nullopt);
    core->enable(std::nullopt, "246810");
    const auto info = core->info();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->pinOn);
    EXPECT_FALSE(info->biometricOn);
    lock();

    EXPECT_THROW(module->vaultUnlockRemembered(vaultPath, keyRef, kit.secretKey), vault::VaultError);
    // The password opens, and opening with it does not bring the remembered copy back.
    module->vaultUnlock(vaultPath, keyRef, kPassword, kit.secretKey);
    EXPECT_THROW(module->vaultRemember(kPassword), vault::VaultError);
    lock();
    EXPECT_THROW(module->vaultUnlockRemembered(vaultPath, keyRef, kit.secretKey), vault::VaultError);

    EXPECT_EQ(tryPin("246810").status, "opened");
    EXPECT_TRUE(module->isOpen());
    EXPECT_EQ(fileBytes(vaultPath).find("246810"), std::string::npos);
    EXPECT_EQ(stateBytes().find("246810"), std::string::npos);
    EXPECT_EQ(stateBytes().find("vault"), std::string::npos); // sealed, not plain JSON

    core->disable();
    EXPECT_EQ(core->info(), std::nullopt);
    lock();
    EXPECT_EQ(core->status(vaultPath, keyRef), std::nullopt);
    module->vaultUnlockRemembered(vaultPath, keyRef, kit.secretKey);
    EXPECT_TRUE(module->isOpen());
}

TEST_F(AppLockCoreTest, WrongPinsWaitLongerAndTheTenthWipesBothQuickWaysIn)
{
    const std::vector<uint8_t> biometric(32, 7);
    core->enable(biometric, "135790");
    lock();
    struct Step {
        uint32_t triesLeft;
        uint64_t wait;
    };
    const Step steps[] = {{9, 0}, {8, 0}, {7, 0}, {6, 30}, {5, 60}, {4, 300}, {3, 900}, {2, 3600}, {1, 3600}};
    for (const Step &step : steps) {
        const PinResult wrong = tryPin("000000");
        ASSERT_EQ(wrong.status, "wrong");
        EXPECT_EQ(wrong.triesLeft, step.triesLeft);
        EXPECT_EQ(wrong.waitSeconds, step.wait);
        if (step.wait > 0) {
            // During the wait even the right PIN is not tried; a second before its end still waits.
            now += int64_t(step.wait - 1) * 1000;
            const PinResult waiting = tryPin("135790");
            EXPECT_EQ(waiting.status, "wait");
            EXPECT_EQ(waiting.waitSeconds, 1u);
            EXPECT_EQ(core->status(vaultPath, keyRef)->waitSeconds, 1u);
            now += 1000;
        }
        EXPECT_EQ(core->status(vaultPath, keyRef)->waitSeconds, 0u);
    }
    EXPECT_EQ(tryPin("000000").status, "wiped");
    const auto wiped = core->status(vaultPath, keyRef);
    ASSERT_TRUE(wiped);
    EXPECT_FALSE(wiped->pinOn);
    EXPECT_FALSE(wiped->biometricOn);
    EXPECT_TRUE(wiped->pinOff);
    EXPECT_THROW(tryPin("135790"), vault::VaultError);
    EXPECT_THROW(core->unlockBiometric(vaultPath, keyRef, biometric, kit.secretKey), vault::VaultError);

    // The password still opens; the lock stays on with its note until the lock screen clears it.
    module->vaultUnlock(vaultPath, keyRef, kPassword, kit.secretKey);
    core->clearNotes();
    const auto cleared = core->info();
    ASSERT_TRUE(cleared);
    EXPECT_FALSE(cleared->pinOff);
    lock();
    EXPECT_THROW(module->vaultUnlockRemembered(vaultPath, keyRef, kit.secretKey), vault::VaultError);
}

TEST_F(AppLockCoreTest, TheRightPinEndsTheCountAndAClockSetBackDoesNotShortenAWait)
{
    core->enable(std::nullopt, "112233");
    lock();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tryPin("999999").status, "wrong");
    EXPECT_EQ(tryPin("112233").status, "opened");
    lock();
    EXPECT_EQ(tryPin("999999").triesLeft, 9u);
    for (const char *malformed : {"", "12345", "12a456"}) EXPECT_EQ(tryPin(malformed).status, "wrong");
    EXPECT_EQ(tryPin("1234567").status, "wait"); // the fourth wrong one in a row began a wait
    EXPECT_EQ(core->status(vaultPath, keyRef)->waitSeconds, 30u);

    now -= 3'600'000; // set back by an hour
    EXPECT_EQ(core->status(vaultPath, keyRef)->waitSeconds, 30u);
    EXPECT_EQ(tryPin("112233").status, "wait");
}

TEST_F(AppLockCoreTest, BiometricKeysOpenAndAForgottenOneLeavesItsNote)
{
    const std::vector<uint8_t> key(32, 3);
    core->enable(key, std::nullopt);
    EXPECT_THROW(core->setPin("12345"), vault::VaultError); // five digits
    lock();
    EXPECT_THROW(core->unlockBiometric(vaultPath, keyRef, std::vector<uint8_t>(32, 4), kit.secretKey),
                 vault::VaultError);
    EXPECT_FALSE(module->isOpen());
    core->unlockBiometric(vaultPath, keyRef, key, kit.secretKey);
    EXPECT_TRUE(module->isOpen());
    lock();
    core->forgetBiometric(vaultPath, keyRef);
    const auto info = core->status(vaultPath, keyRef);
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->biometricOn);
    EXPECT_TRUE(info->biometricLost);
    EXPECT_THROW(core->unlockBiometric(vaultPath, keyRef, key, kit.secretKey), vault::VaultError);
}

TEST_F(AppLockCoreTest, AnEarlierCopyOfTheStatePutBackNeitherResetsTheCountNorBringsAWipedPinBack)
{
    core->enable(std::vector<uint8_t>(32, 9), "135790");
    lock();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(tryPin("000000").status, "wrong");
    const std::string copy = stateBytes();
    const auto putBack = [&] {
        std::ofstream out(supportFolder / AppLockCore::kFileName, std::ios::binary | std::ios::trunc);
        out << copy;
    };
    // The copy taken after three wrong PINs put back before every guess: the count goes on from
    // where it was, with its waits, and the tenth wrong PIN still wipes.
    std::vector<uint32_t> left;
    std::string last;
    for (int guess = 0; guess < 40 && last != "wiped"; ++guess) {
        putBack();
        const PinResult result = tryPin("000000");
        last = result.status;
        if (result.status == "wait") now += int64_t(result.waitSeconds) * 1000;
        if (result.status == "wrong") left.push_back(result.triesLeft);
    }
    EXPECT_EQ(left, (std::vector<uint32_t>{6, 5, 4, 3, 2, 1}));
    ASSERT_EQ(last, "wiped");
    // Put back once more, the copy's PIN and biometric key open nothing: they were wiped.
    putBack();
    const auto after = core->status(vaultPath, keyRef);
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->pinOn);
    EXPECT_FALSE(after->biometricOn);
    EXPECT_THROW(tryPin("135790"), vault::VaultError);
    EXPECT_THROW(core->unlockBiometric(vaultPath, keyRef, std::vector<uint8_t>(32, 9), kit.secretKey),
                 vault::VaultError);
    EXPECT_FALSE(module->isOpen());

    // A PIN set again with the password works, and the old copy put back then opens nothing
    // either.
    module->vaultUnlock(vaultPath, keyRef, kPassword, kit.secretKey);
    core->setPin("864201");
    lock();
    putBack();
    EXPECT_THROW(tryPin("135790"), vault::VaultError);
}

TEST_F(AppLockCoreTest, AStateOfAnotherDeviceKeyStillCountsAsOn)
{
    core->enable(std::nullopt, "445566");
    const std::string uuid = vault::Vault::fileUuid(vaultPath);
    EXPECT_TRUE(core->guards(vaultPath, crypto::SecureBytes::random(32), uuid));
    EXPECT_FALSE(core->guards(vaultPath, keys->resolve(keyRef), "another-vault"));
}

} // namespace
} // namespace zelvik::applock
