// The sync service end to end: two and three devices, each a process with the real core, its own
// data folder and its own keyring, against one quorvane-sync on loopback, on SQLite and on a
// throw-away PostgreSQL cluster. After each scenario the test reads the server's database as a
// thief would: no password, Secret Key, recovery code or item text in any spelling, an item row
// changed there is reported by the devices as altered, and the database with the password but
// without the Secret Key opens nothing.
#include "tests/e2e/DeviceWorld.h"

#include "core_api/accountcrypto/AuthKdf.h"
#include "core_api/accountcrypto/Bytes.h"
#include "core_api/accountcrypto/Srp.h"
#include "server/store/Database.h"
#include "support/Engines.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <regex>

using nlohmann::json;
using qv::e2e::DeviceProcess;
using qv::e2e::DeviceWorld;
using namespace qvsync;
using namespace qvsync::test;

namespace {

constexpr const char *kPassword = "Tangerine orchard at 7 past dawn";
constexpr const char *kEmail = "nora@example.com";

// The status and the code of a core error line ("401|wrong_login|...").
std::string statusAndCode(const std::string &line)
{
    const size_t first = line.find('|');
    if (first == std::string::npos) return line;
    const size_t second = line.find('|', first + 1);
    return line.substr(0, second);
}

std::string lower(std::string text)
{
    for (char &c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string upper(std::string text)
{
    for (char &c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The spellings a secret could be stored in: as typed, in either case, without its dashes, as hex
// and as base64 at each of the three alignments it can have inside a longer encoded value (only
// the characters that depend on the secret alone).
std::vector<std::string> spellings(const std::string &secret)
{
    std::vector<std::string> out = {secret, lower(secret), upper(secret)};
    std::string bare;
    for (char c : secret)
        if (c != '-' && c != ' ') bare.push_back(c);
    out.insert(out.end(), {bare, lower(bare)});
    for (const std::string &form : {secret, bare}) {
        out.push_back(toHex(asBytes(form)));
        out.push_back(upper(toHex(asBytes(form))));
    }
    for (const std::string &form : {secret, bare}) {
        for (size_t shift = 0; shift < 3; ++shift) {
            const std::string encoded = toBase64(asBytes(std::string(shift, '\0') + form));
            const size_t from = shift ? 4 : 0;
            if (encoded.size() >= from + 4 + 8) out.push_back(encoded.substr(from, encoded.size() - from - 4));
        }
    }
    return out;
}

class EndToEnd : public DeviceWorld {
protected:
    int64_t count(const std::string &from) const { return database()->one("SELECT COUNT(*) FROM " + from)->integer(0); }

    struct Kit {
        std::string secretKey;
        std::string recoveryCode;
    };

    // A new vault on the device, then an account made from it with a code from the server's outbox.
    Kit signUp(DeviceProcess &device, const std::vector<std::pair<std::string, json>> &items = {})
    {
        const json made = device.ok({{"cmd", "create"}, {"password", kPassword}});
        for (const auto &[type, content] : items)
            ids.push_back(device.ok({{"cmd", "add"}, {"type", type}, {"content", content.dump()}}).value("id", ""));
        registerAccount(device, kEmail, kPassword);
        return {made.value("secretKey", ""), made.value("recoveryCode", "")};
    }

    std::string signIn(DeviceProcess &device, const std::string &secretKey)
    {
        return device.failure({{"cmd", "login"},
                               {"email", kEmail},
                               {"password", kPassword},
                               {"secretKey", secretKey},
                               {"name", device.name()}});
    }

    json sync(DeviceProcess &device) { return device.ok({{"cmd", "sync"}}); }

    // The device's items of a type, by id, as objects.
    std::map<std::string, json> items(DeviceProcess &device, const std::string &type)
    {
        std::map<std::string, json> out;
        const json listed = device.ok({{"cmd", "list"}, {"type", type}}).value("items", json::object());
        for (const auto &[id, content] : listed.items())
            out[id] = json::parse(content.get<std::string>(), nullptr, false);
        return out;
    }

    std::vector<std::string> hostLabels(DeviceProcess &device)
    {
        std::vector<std::string> labels;
        for (const auto &[id, content] : items(device, "host")) labels.push_back(content.value("label", ""));
        std::sort(labels.begin(), labels.end());
        return labels;
    }

    // Every value of every column of every table, with where it is.
    std::vector<std::pair<std::string, std::string>> everything() const
    {
        auto db = database();
        std::vector<std::pair<std::string, std::string>> all;
        for (const auto &table : qv::e2e::storeTables(*db, GetParam())) {
            size_t rowNumber = 0;
            for (const auto &row : db->query("SELECT * FROM " + table)) {
                ++rowNumber;
                for (size_t i = 0; i < row.size(); ++i)
                    if (row.optText(i))
                        all.emplace_back(table + " row " + std::to_string(rowNumber) + " column " +
                                             std::to_string(i + 1),
                                         *row.optText(i));
            }
        }
        return all;
    }

    // Fails the test for every spelling of every secret found anywhere in the database.
    void expectNoneStored(const std::vector<std::string> &secrets) const
    {
        const auto stored = everything();
        ASSERT_FALSE(stored.empty());
        bool sawEmail = false;
        for (const auto &[where, value] : stored) sawEmail = sawEmail || value.find(kEmail) != std::string::npos;
        ASSERT_TRUE(sawEmail) << "the scan reads the account's rows";
        for (const auto &secret : secrets) {
            ASSERT_GE(secret.size(), 8u) << "too short to search for: " << secret;
            for (const auto &form : spellings(secret))
                for (const auto &[where, value] : stored)
                    EXPECT_EQ(value.find(form), std::string::npos)
                        << "\"" << secret << "\" (as \"" << form << "\") is stored in " << where;
        }
    }

    // What a thief with the database and the password does: the password half of the derivation,
    // then the Secret Key half as best known (none, or a given guess). Only the right Secret Key
    // gives the account's verifier and opens its sealed keyset; `rightKey` shows the derivation
    // here is the one in use.
    void expectKeysetOpensOnlyWith(const std::string &password, const std::string &rightKey,
                                   const std::vector<std::string> &wrongKeys) const
    {
        const auto row = database()->one("SELECT email, auth_salt, auth_verifier, kdf_ops, kdf_mem, sealed_keyset "
                                         "FROM accounts");
        ASSERT_TRUE(row);
        const std::string email = row->text(0);
        const Bytes salt = *fromBase64(row->text(1));
        const Bytes verifier = *fromBase64(row->text(2));
        const Bytes sealed = *fromBase64(row->text(5));
        ASSERT_GT(sealed.size(),
                  crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + crypto_aead_xchacha20poly1305_ietf_ABYTES);
        Bytes passwordHalf(32);
        ASSERT_EQ(crypto_pwhash(passwordHalf.data(), passwordHalf.size(), password.data(), password.size(), salt.data(),
                                uint64_t(row->integer(3)), size_t(row->integer(4)), crypto_pwhash_ALG_ARGON2ID13),
                  0);
        const std::string label = "quorvane account keyset|" + email;
        // True when x gives the stored verifier and the keyset key opens the keyset.
        const auto tryJoined = [&](const Bytes &joined) {
            const Bytes x = hkdfSha256(joined, salt, "quorvane-sync srp x", 32);
            const Bytes keysetKey = hkdfSha256(joined, salt, "quorvane-sync keyset key", 32);
            const bool verifies = srp::verifier(x) == verifier;
            Bytes plain(sealed.size());
            unsigned long long length = 0;
            const bool opens = crypto_aead_xchacha20poly1305_ietf_decrypt(
                                   plain.data(), &length, nullptr,
                                   sealed.data() + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
                                   sealed.size() - crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
                                   reinterpret_cast<const uint8_t *>(label.data()), label.size(), sealed.data(),
                                   keysetKey.data()) == 0;
            EXPECT_EQ(verifies, opens);
            return verifies || opens;
        };
        const auto withKey = [&](const std::string &secretKey) {
            Bytes joined = passwordHalf;
            const Bytes half = hkdfSha256(asBytes(secretKey), asBytes(email), "quorvane-sync secret key half", 32);
            for (size_t i = 0; i < joined.size(); ++i) joined[i] ^= half[i];
            return joined;
        };
        EXPECT_TRUE(tryJoined(withKey(rightKey))) << "the derivation here is not the one in use";
        EXPECT_FALSE(tryJoined(passwordHalf)) << "the password alone opens the keyset";
        EXPECT_FALSE(tryJoined(withKey(""))) << "an empty Secret Key opens the keyset";
        for (const auto &wrong : wrongKeys) EXPECT_FALSE(tryJoined(withKey(wrong))) << wrong;
    }

    // The recovery escrow ("QVE1" | auth key 32 | salt 16 | Secret Key check 32 | nonce 24 |
    // secretbox) opens with a key derived from the recovery code alone: the right code opens it
    // (so the derivation here is the one in use), nothing else in the thief's hands does.
    void expectEscrowOpensOnlyWith(const std::string &rightCode, const std::vector<std::string> &wrongs) const
    {
        const auto row = database()->one("SELECT recovery_escrow FROM accounts");
        ASSERT_TRUE(row && !row->isNull(0)) << "no escrow is kept";
        const Bytes escrow = *fromBase64(row->text(0));
        constexpr size_t kHead = 4 + 32 + 16 + 32;
        ASSERT_GT(escrow.size(), kHead + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
        ASSERT_EQ(std::string(escrow.begin(), escrow.begin() + 4), "QVE1");
        const std::span<const uint8_t> salt(escrow.data() + 36, 16);
        const uint8_t *nonce = escrow.data() + kHead;
        const uint8_t *sealed = nonce + crypto_secretbox_NONCEBYTES;
        const size_t sealedSize = escrow.size() - kHead - crypto_secretbox_NONCEBYTES;
        const auto opens = [&](const std::string &code) {
            const Bytes key = hkdfSha256(asBytes(code), salt, "quorvane-sync recovery escrow key", 32);
            Bytes plain(sealedSize);
            return crypto_secretbox_open_easy(plain.data(), sealed, sealedSize, nonce, key.data()) == 0;
        };
        EXPECT_TRUE(opens(rightCode)) << "the derivation here is not the one in use";
        for (const auto &wrong : wrongs) EXPECT_FALSE(opens(wrong)) << wrong;
    }

    enum class Alteration { NewVersion, FlippedByte, MarkedDeleted, MovedToAnotherId };

    // Changes an item's row as a server could, offering the result to the devices as news: its
    // sealed bytes under the next version they were not sealed for, one byte of them flipped, the
    // row marked deleted, or its bytes copied under another item's id.
    void alterItem(const std::string &id, Alteration how) const
    {
        auto db = database();
        db->execute("UPDATE vaults SET revision = revision + 1");
        const std::string revision = "(SELECT MAX(revision) FROM vaults)";
        std::string sql;
        switch (how) {
        case Alteration::NewVersion:
            sql = "UPDATE items SET version = version + 1, revision = " + revision;
            break;
        case Alteration::FlippedByte:
            sql = "UPDATE items SET version = version + 1, revision = " + revision +
                ", sealed = CASE WHEN substr(sealed, 40, 1) = 'A' THEN substr(sealed, 1, 39) || 'B' || "
                "substr(sealed, 41) ELSE substr(sealed, 1, 39) || 'A' || substr(sealed, 41) END";
            break;
        case Alteration::MarkedDeleted:
            sql = "UPDATE items SET version = version + 1, deleted = 1, revision = " + revision;
            break;
        case Alteration::MovedToAnotherId:
            EXPECT_EQ(db->execute("INSERT INTO items (vault_id, id, version, revision, sealed, deleted, device_id, "
                                  "changed_at) SELECT vault_id, 'moved-item', version, " +
                                      revision + ", sealed, deleted, device_id, changed_at FROM items WHERE id = $1",
                                  {id}),
                      1);
            return;
        }
        EXPECT_EQ(db->execute(sql + " WHERE id = $1", {id}), 1);
    }

    std::vector<std::string> ids;
};

const json kHost = {{"label", "orchard-web"}, {"address", "orchard-web.fjordline.example"}, {"port", 22}};
const json kIdentity = {{"label", "deploy login"}, {"username", "deploy-walrus"}, {"password", "Pw-of-identity-4181"}};

// Sign-up on one device, sign-in on a second, the same server edited offline on both and kept as
// a conflict, a third device that gets the result, rows altered on the server that no device takes.
TEST_P(EndToEnd, DevicesShareItemsKeepBothSidesOfAnOfflineEditAndRefuseAlteredRows)
{
    DeviceProcess &laptop = startDevice("laptop");
    DeviceProcess &desktop = startDevice("desktop");
    ASSERT_TRUE(laptop.started() && desktop.started());
    const Kit kit = signUp(laptop, {{"host", kHost}, {"identity", kIdentity}});
    ASSERT_EQ(ids.size(), 2u);
    const std::string host = ids[0], identity = ids[1];
    EXPECT_EQ(sync(laptop)["pushed"], 2);
    ASSERT_EQ(signIn(desktop, kit.secretKey), "");
    const json first = sync(desktop);
    EXPECT_EQ(first["received"], 2);
    EXPECT_EQ(first["altered"], 0);
    EXPECT_EQ(hostLabels(desktop), std::vector<std::string>{"orchard-web"});
    EXPECT_EQ(items(desktop, "identity")[identity].value("username", ""), "deploy-walrus");

    // Both edit the server while off the network; a sync then fails and keeps the change.
    laptop.ok({{"cmd", "offline"}});
    desktop.ok({{"cmd", "offline"}});
    json edited = kHost;
    edited["label"] = "orchard-web on laptop";
    laptop.ok({{"cmd", "edit"}, {"id", host}, {"type", "host"}, {"content", edited.dump()}});
    edited["label"] = "orchard-web on desktop";
    desktop.ok({{"cmd", "edit"}, {"id", host}, {"type", "host"}, {"content", edited.dump()}});
    const std::string offline = laptop.failure({{"cmd", "sync"}});
    EXPECT_EQ(offline.substr(0, 2), "0|") << offline;
    EXPECT_EQ(laptop.ok({{"cmd", "pending"}})["count"], 1);

    // Back online the desktop syncs first; the laptop meets the newer version and keeps both.
    laptop.ok({{"cmd", "online"}});
    desktop.ok({{"cmd", "online"}});
    EXPECT_EQ(sync(desktop)["pushed"], 1);
    const json met = sync(laptop);
    EXPECT_EQ(met["received"], 0);
    const json pairs = laptop.ok({{"cmd", "conflicts"}})["pairs"];
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0]["id"], host);
    EXPECT_EQ(json::parse(pairs[0]["mine"].get<std::string>()).value("label", ""), "orchard-web on laptop");
    EXPECT_EQ(json::parse(pairs[0]["other"].get<std::string>()).value("label", ""), "orchard-web on desktop");
    EXPECT_EQ(pairs[0]["otherDevice"], "desktop");
    EXPECT_EQ(sync(laptop)["pushed"], 0) << "a change held in conflict is not sent";
    laptop.ok({{"cmd", "resolve"}, {"id", host}, {"choice", "both"}});
    EXPECT_TRUE(laptop.ok({{"cmd", "conflicts"}})["pairs"].empty());
    EXPECT_EQ(sync(laptop)["pushed"], 2);
    const std::vector<std::string> both = {"orchard-web on desktop", "orchard-web on laptop"};
    EXPECT_EQ(hostLabels(laptop), both);
    EXPECT_EQ(sync(desktop)["received"], 2);
    EXPECT_EQ(hostLabels(desktop), both);

    // A third device signs in and gets everything.
    DeviceProcess &phone = startDevice("phone");
    ASSERT_EQ(signIn(phone, kit.secretKey), "");
    EXPECT_EQ(sync(phone)["received"], 3);
    EXPECT_EQ(hostLabels(phone), both);
    EXPECT_EQ(laptop.ok({{"cmd", "devices"}})["devices"].size(), 3u);

    expectNoneStored({kPassword, kit.secretKey, kit.recoveryCode, "orchard-web", "fjordline", "deploy-walrus",
                      "Pw-of-identity-4181"});
    expectKeysetOpensOnlyWith(kPassword, kit.secretKey, {kit.recoveryCode});

    // Rows changed on the server, two at a time. No device takes any of them; what they held
    // stays. The last round reaches the phone through the app's own sync service, which shows it.
    const std::pair<Alteration, Alteration> rounds[] = {{Alteration::NewVersion, Alteration::FlippedByte},
                                                        {Alteration::MarkedDeleted, Alteration::MovedToAnotherId}};
    for (const auto &[onHost, onIdentity] : rounds) {
        alterItem(host, onHost);
        alterItem(identity, onIdentity);
        const bool last = onHost == Alteration::MarkedDeleted;
        for (DeviceProcess *device : {&desktop, &phone}) {
            const std::string round = device->name() + " round " + std::to_string(int(onHost));
            if (last && device == &phone) {
                const json shown = phone.ok({{"cmd", "appSync"}});
                EXPECT_EQ(shown["state"], "altered") << round << ": " << shown.value("failure", "");
            } else {
                const json summary = sync(*device);
                EXPECT_EQ(summary["altered"], 2) << round;
                EXPECT_EQ(summary["received"], 0) << round;
            }
            EXPECT_EQ(hostLabels(*device), both) << round;
            const auto identities = items(*device, "identity");
            ASSERT_EQ(identities.size(), 1u) << round;
            EXPECT_EQ(identities.at(identity).value("username", ""), "deploy-walrus") << round;
        }
    }

    // Off the network, the app's sync service shows the device as offline.
    laptop.ok({{"cmd", "offline"}});
    const json away = laptop.ok({{"cmd", "appSync"}});
    EXPECT_EQ(away["state"], "offline") << away.value("failure", "");
}

// One device removes another: the removed one is refused by the server, finds the order to wipe
// its vault signed by the account and wipes it; the third stays signed in. Signing in again with
// both secrets brings the vault back from the server.
TEST_P(EndToEnd, ARemovedDeviceWipesItsVaultAndTheOthersStay)
{
    DeviceProcess &laptop = startDevice("laptop");
    DeviceProcess &desktop = startDevice("desktop");
    DeviceProcess &phone = startDevice("phone");
    const Kit kit = signUp(laptop, {{"host", kHost}});
    EXPECT_EQ(sync(laptop)["pushed"], 1);
    ASSERT_EQ(signIn(desktop, kit.secretKey), "");
    ASSERT_EQ(signIn(phone, kit.secretKey), "");
    EXPECT_EQ(sync(desktop)["received"], 1);

    std::string desktopId;
    const json listed = laptop.ok({{"cmd", "devices"}})["devices"];
    for (const auto &d : listed)
        if (d["name"] == "desktop") desktopId = d["id"];
    ASSERT_FALSE(desktopId.empty());
    laptop.ok({{"cmd", "removeDevice"}, {"id", desktopId}});

    EXPECT_EQ(statusAndCode(desktop.failure({{"cmd", "sync"}})), "401|unauthorized");
    EXPECT_FALSE(desktop.ok({{"cmd", "linked"}})["linked"].get<bool>());
    EXPECT_EQ(desktop.ok({{"cmd", "wipeCheck"}})["result"], 1) << "the order verifies";
    // The app removes the vault as leaving the device does, and the order is then carried out.
    EXPECT_TRUE(desktop.ok({{"cmd", "finishWipe"}})["waiting"].get<bool>()) << "the vault waits to be removed";
    desktop.ok({{"cmd", "removeVault"}});
    EXPECT_FALSE(desktop.ok({{"cmd", "finishWipe"}})["waiting"].get<bool>());
    const json files = desktop.ok({{"cmd", "files"}})["files"];
    EXPECT_EQ(std::count(files.begin(), files.end(), "vault.db"), 0) << files.dump();

    // The others carry on.
    EXPECT_EQ(phone.ok({{"cmd", "status"}})["state"], "active");
    EXPECT_EQ(sync(phone)["received"], 1);
    const json left = laptop.ok({{"cmd", "devices"}})["devices"];
    EXPECT_EQ(left.size(), 2u);
    for (const auto &d : left) EXPECT_NE(d["name"], "desktop");

    // The wiped device signs in again and the server gives the vault back.
    ASSERT_EQ(signIn(desktop, kit.secretKey), "");
    EXPECT_EQ(sync(desktop)["received"], 1);
    EXPECT_EQ(hostLabels(desktop), std::vector<std::string>{"orchard-web"});

    expectNoneStored({kPassword, kit.secretKey, kit.recoveryCode, "orchard-web", "fjordline"});
}

// The password changed on one device: the other, whose vault still opens with the password of
// before, is told that it changed elsewhere when it tries to change it too, and the account
// signs in with the new one only. Then the account page's ways of signing a device out: one
// device removed through the devices section is told at its next pass that it was signed out,
// and its vault is wiped by the order the account signed; signing out the others counts them,
// and each one's next pass finds itself signed out.
TEST_P(EndToEnd, APasswordChangedElsewhereAndDevicesSignedOutFromTheAccountPage)
{
    const std::string newPassword = "Walnut ferry under amber lamps 42";
    DeviceProcess &laptop = startDevice("laptop");
    DeviceProcess &desktop = startDevice("desktop");
    DeviceProcess &phone = startDevice("phone");
    const Kit kit = signUp(laptop, {{"host", kHost}});
    EXPECT_EQ(sync(laptop)["pushed"], 1);
    ASSERT_EQ(signIn(desktop, kit.secretKey), "");
    ASSERT_EQ(signIn(phone, kit.secretKey), "");

    const json changed = laptop.call({{"cmd", "changePassword"}, {"current", kPassword}, {"password", newPassword}});
    ASSERT_TRUE(changed.value("ok", false)) << changed.dump();
    const json refused = desktop.call(
        {{"cmd", "changePassword"}, {"current", kPassword}, {"password", "Another long password 99"}});
    ASSERT_FALSE(refused.value("ok", true)) << refused.dump();
    EXPECT_EQ(statusAndCode(refused.value("error", "")).substr(statusAndCode(refused.value("error", "")).find('|')),
              "|password_changed_elsewhere")
        << refused.dump();
    EXPECT_EQ(refused.value("shown", ""), "The password was just changed on another device. Use the new password.");
    EXPECT_EQ(desktop.ok({{"cmd", "status"}})["state"], "active") << "told, not signed out";
    EXPECT_EQ(sync(desktop)["received"], 1) << "it still syncs";

    // Removed from the devices section: signed out at its next pass, then wiped by the order.
    std::string desktopId;
    const json listed = laptop.ok({{"cmd", "devices"}});
    for (const auto &d : listed["devices"])
        if (d["name"] == "desktop") desktopId = d["id"];
    ASSERT_FALSE(desktopId.empty()) << listed.dump();
    // The desktop runs its sync service as the app does, with its vault watch open: it finds out
    // by itself that it was signed out, without a pass asked for. The server checks a watch's
    // session only every minute: the removal itself wakes the watch.
    EXPECT_EQ(desktop.ok({{"cmd", "appWatch"}})["state"], "upToDate");
    EXPECT_EQ(laptop.ok({{"cmd", "appRemoveDevice"}, {"id", desktopId}})["left"], 2);
    EXPECT_EQ(desktop.ok({{"cmd", "appAwaitState"}, {"state", "signedOut"}, {"ms", 20'000}})["state"], "signedOut");
    desktop.ok({{"cmd", "appQuit"}});
    const json removed = desktop.ok({{"cmd", "appSync"}});
    EXPECT_EQ(removed["state"], "signedOut") << removed.value("failure", "");
    EXPECT_FALSE(desktop.ok({{"cmd", "linked"}})["linked"].get<bool>());
    EXPECT_EQ(desktop.ok({{"cmd", "wipeCheck"}})["result"], 1) << "the order verifies";
    desktop.ok({{"cmd", "removeVault"}});
    EXPECT_FALSE(desktop.ok({{"cmd", "finishWipe"}})["waiting"].get<bool>());
    const json files = desktop.ok({{"cmd", "files"}})["files"];
    EXPECT_EQ(std::count(files.begin(), files.end(), "vault.db"), 0) << files.dump();

    // Signing out the others: the password of before is refused, the count is the phone alone.
    EXPECT_NE(laptop.failure({{"cmd", "signOutOthers"}, {"password", kPassword}}), "");
    EXPECT_EQ(laptop.ok({{"cmd", "signOutOthers"}, {"password", newPassword}})["count"], 1);
    const json signedOut = phone.ok({{"cmd", "appSync"}});
    EXPECT_EQ(signedOut["state"], "signedOut") << signedOut.value("failure", "");
    EXPECT_EQ(phone.ok({{"cmd", "wipeCheck"}})["result"], 1);
    EXPECT_EQ(laptop.ok({{"cmd", "devices"}})["devices"].size(), 1u);
    EXPECT_EQ(laptop.ok({{"cmd", "status"}})["state"], "active");

    expectNoneStored({kPassword, newPassword, kit.secretKey, kit.recoveryCode, "orchard-web", "fjordline"});
}

// A new recovery kit replaces the Secret Key on the server: the old one no longer signs in nor
// opens anything in the database. Deleting the account closes it at once for every device, and
// once its 30 days have passed nothing of it is left in the database.
TEST_P(EndToEnd, ANewKitReplacesTheSecretKeyAndADeletedAccountLeavesNothing)
{
    DeviceProcess &laptop = startDevice("laptop");
    DeviceProcess &desktop = startDevice("desktop");
    const Kit kit = signUp(laptop, {{"host", kHost}});
    EXPECT_EQ(sync(laptop)["pushed"], 1);
    ASSERT_EQ(signIn(desktop, kit.secretKey), "");

    const json renewed = laptop.ok({{"cmd", "newKit"}, {"password", kPassword}});
    const Kit next{renewed.value("secretKey", ""), renewed.value("recoveryCode", "")};
    ASSERT_FALSE(next.secretKey.empty());
    EXPECT_NE(next.secretKey, kit.secretKey);
    EXPECT_NE(next.recoveryCode, kit.recoveryCode);
    // The other device stays signed in and still opens its vault with what it had; at its next
    // sync it learns that the account's Secret Key changed and takes the new one, not the one of
    // before.
    desktop.ok({{"cmd", "lock"}});
    desktop.ok({{"cmd", "unlock"}, {"password", kPassword}, {"secretKey", kit.secretKey}});
    EXPECT_EQ(sync(desktop)["received"], 1);
    json asked = desktop.ok({{"cmd", "secretKeyState"}});
    EXPECT_TRUE(asked.value("missing", false));
    EXPECT_TRUE(asked.value("changed", false));
    EXPECT_FALSE(desktop.failure({{"cmd", "provideSecretKey"}, {"secretKey", kit.secretKey}}).empty());
    EXPECT_EQ(desktop.ok({{"cmd", "provideSecretKey"}, {"secretKey", next.secretKey}})["secretKey"], next.secretKey);
    asked = desktop.ok({{"cmd", "secretKeyState"}});
    EXPECT_FALSE(asked.value("missing", true));
    EXPECT_FALSE(asked.value("changed", true));
    // Its vault now opens with the new Secret Key only.
    desktop.ok({{"cmd", "lock"}});
    EXPECT_FALSE(desktop.failure({{"cmd", "unlock"}, {"password", kPassword}, {"secretKey", kit.secretKey}}).empty());
    desktop.ok({{"cmd", "unlock"}, {"password", kPassword}, {"secretKey", next.secretKey}});

    DeviceProcess &phone = startDevice("phone");
    EXPECT_EQ(statusAndCode(signIn(phone, kit.secretKey)), "401|wrong_login");
    ASSERT_EQ(signIn(phone, next.secretKey), "");
    EXPECT_EQ(sync(phone)["received"], 1);

    expectNoneStored(
        {kPassword, kit.secretKey, kit.recoveryCode, next.secretKey, next.recoveryCode, "orchard-web", "fjordline"});
    expectKeysetOpensOnlyWith(kPassword, next.secretKey, {kit.secretKey, kit.recoveryCode, next.recoveryCode});
    expectEscrowOpensOnlyWith(next.recoveryCode, {kPassword, kit.recoveryCode, next.secretKey});

    // Deletion needs the password, then ends every session of the account.
    EXPECT_FALSE(laptop.failure({{"cmd", "deleteAccount"}, {"password", "not the password"}}).empty());
    EXPECT_EQ(count("accounts WHERE state = 'active'"), 1);
    laptop.ok({{"cmd", "deleteAccount"}, {"password", kPassword}});
    EXPECT_EQ(statusAndCode(desktop.failure({{"cmd", "status"}})), "401|account_deleted");
    EXPECT_EQ(statusAndCode(phone.failure({{"cmd", "sync"}})), "401|account_deleted");
    DeviceProcess &tablet = startDevice("tablet");
    EXPECT_EQ(statusAndCode(signIn(tablet, next.secretKey)), "403|deletion_scheduled");

    // 30 days on, the next sign-in start erases it.
    ASSERT_EQ(server->post("/test/v1/clock", {{"offset_ms", 31LL * 24 * 3600 * 1000}}).status, 200);
    const auto started = server->post(
        "/api/v1/signin/start",
        {{"email", "someone@example.com"}, {"a", toBase64(srp::clientEphemeral().publicValue)}});
    EXPECT_EQ(started.status, 200) << started.body;
    for (const char *table : {"accounts", "devices", "sessions", "activity", "vaults", "vault_members", "items"})
        EXPECT_EQ(count(table), 0) << table;
    expectNoneStored(
        {kPassword, kit.secretKey, kit.recoveryCode, next.secretKey, next.recoveryCode, "orchard-web", "fjordline"});
    // Only the mails sent and the limits counted by address name it still.
    for (const auto &[where, value] : everything())
        if (!where.starts_with("outbox ") && !where.starts_with("rate_limits ")) {
            EXPECT_EQ(value.find(kEmail), std::string::npos) << where;
        }
}

// The account started over from a device without the vault: the others learn of it at their next
// sync, and one of them restores the vault of before within its 72 hours, which signs the device
// of the new vault out. Neither password nor Secret Key of either vault reaches the database.
TEST_P(EndToEnd, AnAccountStartedOverIsRestoredFromADeviceOfTheVaultOfBefore)
{
    DeviceProcess &laptop = startDevice("laptop");
    DeviceProcess &desktop = startDevice("desktop");
    DeviceProcess &phone = startDevice("phone");
    const Kit kit = signUp(laptop, {{"host", kHost}});
    EXPECT_EQ(sync(laptop)["pushed"], 1);
    ASSERT_EQ(signIn(desktop, kit.secretKey), "");
    EXPECT_EQ(sync(desktop)["received"], 1);

    // The phone has neither password nor Secret Key: it starts the account over with a mailed code.
    const std::string newPassword = "Quince harbour before the tide";
    phone.ok({{"cmd", "startOverCode"}, {"email", kEmail}});
    const std::string code = mailedCode(kEmail);
    ASSERT_EQ(code.size(), 6u);
    EXPECT_EQ(phone.ok({{"cmd", "startOverCheck"}, {"email", kEmail}, {"code", code}})["recentDevice"].is_string(),
              true);
    const std::string newKey = phone
                                   .ok({{"cmd", "startOver"},
                                        {"email", kEmail},
                                        {"code", code},
                                        {"confirm", kEmail},
                                        {"password", newPassword}})
                                   .value("secretKey", "");
    ASSERT_FALSE(newKey.empty());
    EXPECT_NE(newKey, kit.secretKey);
    ASSERT_EQ(
        phone.failure(
            {{"cmd", "login"}, {"email", kEmail}, {"password", newPassword}, {"secretKey", newKey}, {"name", "phone"}}),
        "");
    EXPECT_TRUE(hostLabels(phone).empty()) << "the new vault starts empty";
    phone.ok({{"cmd", "add"},
              {"type", "host"},
              {"content", json{{"label", "quince-start"}, {"address", "10.9.8.7"}, {"port", 22}}.dump()}});
    EXPECT_EQ(sync(phone)["pushed"], 1);

    expectNoneStored(
        {kPassword, newPassword, kit.secretKey, kit.recoveryCode, newKey, "orchard-web", "fjordline", "quince-start"});
    expectKeysetOpensOnlyWith(newPassword, newKey, {kit.secretKey});

    // The kit of before does not recover the account started over: the server holds no escrow for
    // it and mails no code.
    DeviceProcess &tablet = startDevice("tablet");
    const std::string noKit = tablet.failure({{"cmd", "recover"},
                                              {"email", kEmail},
                                              {"kit", kit.recoveryCode + "\n" + kit.secretKey},
                                              {"password", "Another password of the tablet"},
                                              {"name", "tablet"}});
    EXPECT_NE(noKit.find("|email_code_required"), std::string::npos) << noKit;
    EXPECT_EQ(mailedCode(kEmail), "") << "a code was mailed for an account without a recovery kit";
    EXPECT_TRUE(database()->one("SELECT recovery_escrow FROM accounts")->isNull(0));

    // The devices of before learn of it; one restores the vault of before.
    for (DeviceProcess *device : {&laptop, &desktop}) {
        const std::string stopped = device->failure({{"cmd", "sync"}});
        EXPECT_NE(stopped.find("|vault_started_over"), std::string::npos) << device->name() << ": " << stopped;
        const json info = device->ok({{"cmd", "startedOverInfo"}});
        EXPECT_TRUE(info.value("startedOver", false)) << device->name();
        EXPECT_TRUE(info.value("restorable", false)) << device->name();
    }
    laptop.ok({{"cmd", "restore"}});
    EXPECT_EQ(laptop.failure({{"cmd", "sync"}}), "");
    EXPECT_EQ(hostLabels(laptop), std::vector<std::string>{"orchard-web"});
    const std::string out = phone.failure({{"cmd", "sync"}});
    EXPECT_NE(out.find("|vault_restored"), std::string::npos) << out;
    EXPECT_EQ(count("vaults"), 1) << "the new vault is gone with its items";
    EXPECT_EQ(count("items"), 1);

    expectNoneStored(
        {kPassword, newPassword, kit.secretKey, kit.recoveryCode, newKey, "orchard-web", "fjordline", "quince-start"});
    expectKeysetOpensOnlyWith(kPassword, kit.secretKey, {newKey});
    expectEscrowOpensOnlyWith(kit.recoveryCode, {kPassword, newPassword, newKey});
}

// The kit recovers the account on a new device with a new password and a mailed code: the old
// password and Secret Key no longer sign in, and the devices signed in before take the account's
// new Secret Key at their next sync (a key of before is refused). The escrow the server keeps for
// recovery opens only with the recovery code, never with the password.
TEST_P(EndToEnd, AKitRecoversTheAccountAndTheOtherDevicesTakeTheNewSecretKey)
{
    DeviceProcess &laptop = startDevice("laptop");
    DeviceProcess &phone = startDevice("phone");
    const Kit kit = signUp(laptop, {{"host", kHost}});
    EXPECT_EQ(sync(laptop)["pushed"], 1);
    expectEscrowOpensOnlyWith(kit.recoveryCode, {kPassword, kit.secretKey});

    const std::string newPassword = "Quince harbour before the tide";
    const json recover = {{"cmd", "recover"},
                          {"email", kEmail},
                          {"kit", kit.recoveryCode + "\n" + kit.secretKey},
                          {"password", newPassword},
                          {"name", "phone"}};
    const std::string asked = phone.failure(recover);
    EXPECT_NE(asked.find("|email_code_required"), std::string::npos) << asked;
    json withCode = recover;
    withCode["code"] = mailedCode(kEmail);
    const json renewed = phone.ok(withCode);
    const Kit next{renewed.value("secretKey", ""), renewed.value("recoveryCode", "")};
    ASSERT_FALSE(next.secretKey.empty());
    EXPECT_NE(next.secretKey, kit.secretKey);
    sync(phone);
    EXPECT_EQ(hostLabels(phone), std::vector<std::string>{"orchard-web"});
    // The recovered device keeps the account's key, which team vaults' keys are sealed to.
    EXPECT_FALSE(phone.ok({{"cmd", "teamOverview"}}).value("fingerprint", "").empty());

    DeviceProcess &tablet = startDevice("tablet");
    EXPECT_EQ(statusAndCode(signIn(tablet, kit.secretKey)), "401|wrong_login");

    // The laptop, its vault opened with what it had, learns of the new Secret Key at its next sync
    // and takes it; a key of before is not the account's.
    laptop.ok({{"cmd", "lock"}});
    laptop.ok({{"cmd", "unlock"}, {"password", kPassword}, {"secretKey", kit.secretKey}});
    sync(laptop);
    json state = laptop.ok({{"cmd", "secretKeyState"}});
    EXPECT_TRUE(state.value("missing", false));
    EXPECT_TRUE(state.value("changed", false));
    EXPECT_FALSE(laptop.failure({{"cmd", "provideSecretKey"}, {"secretKey", kit.secretKey}}).empty());
    EXPECT_EQ(laptop.ok({{"cmd", "provideSecretKey"}, {"secretKey", lower(next.secretKey)}})["secretKey"],
              next.secretKey);
    state = laptop.ok({{"cmd", "secretKeyState"}});
    EXPECT_FALSE(state.value("missing", true));
    laptop.ok({{"cmd", "add"},
               {"type", "host"},
               {"content", json{{"label", "after-recovery"}, {"address", "10.1.2.3"}, {"port", 22}}.dump()}});
    EXPECT_EQ(sync(laptop)["pushed"], 1);
    EXPECT_EQ(sync(phone)["received"], 1);

    expectNoneStored({kPassword, newPassword, kit.secretKey, kit.recoveryCode, next.secretKey, next.recoveryCode,
                      "orchard-web", "fjordline", "after-recovery"});
    expectKeysetOpensOnlyWith(newPassword, next.secretKey, {kit.secretKey, kit.recoveryCode, next.recoveryCode});
    expectEscrowOpensOnlyWith(next.recoveryCode, {newPassword, kit.recoveryCode, next.secretKey});
}

// The same servers edited offline on two devices, listed and settled through the conflicts list
// that the dialog and the phone page show: each choice, a merge and a "not the same" reach the
// other device after a sync; a choice the core refuses says why; a proxy password nested in a
// version shows in no text.
TEST_P(EndToEnd, ConflictsSettledThroughTheViewsReachTheOtherDevice)
{
    DeviceProcess &laptop = startDevice("laptop");
    DeviceProcess &desktop = startDevice("desktop");
    ASSERT_TRUE(laptop.started() && desktop.started());
    const auto host = [](const std::string &label, const std::string &address) {
        return json{{"label", label}, {"address", address}, {"port", 22}};
    };
    const Kit kit = signUp(laptop,
                           {{"host", host("alpha", "alpha.example")},
                            {"host", host("beta", "beta.example")},
                            {"host", host("gamma", "gamma.example")},
                            {"host", host("twin-a", "twin.example")},
                            {"host", host("twin-b", "twin.example")},
                            {"host", host("pair-a", "pair.example")},
                            {"host", host("pair-b", "pair.example")}});
    ASSERT_EQ(ids.size(), 7u);
    sync(laptop);
    ASSERT_EQ(signIn(desktop, kit.secretKey), "");
    EXPECT_EQ(sync(desktop)["received"], 7);

    laptop.ok({{"cmd", "offline"}});
    desktop.ok({{"cmd", "offline"}});
    const char *names[] = {"alpha", "beta", "gamma"};
    for (int i = 0; i < 3; ++i)
        for (DeviceProcess *device : {&laptop, &desktop}) {
            json edited = host(std::string(names[i]) + " on " + device->name(), std::string(names[i]) + ".example");
            if (i == 0)
                edited["inline_proxy"] = {{"host", "proxy.example"}, {"password", "Nested-Proxy-" + device->name()}};
            device->ok({{"cmd", "edit"}, {"id", ids[size_t(i)]}, {"type", "host"}, {"content", edited.dump()}});
        }
    laptop.ok({{"cmd", "online"}});
    desktop.ok({{"cmd", "online"}});
    sync(desktop);
    sync(laptop);

    json shown = laptop.ok({{"cmd", "conflictsView"}});
    ASSERT_FALSE(shown.contains("loadError")) << shown.dump();
    ASSERT_EQ(shown["pairs"].size(), 3u) << shown.dump();
    EXPECT_NE(shown.dump().find("alpha on laptop"), std::string::npos);
    EXPECT_EQ(shown.dump().find("Nested-Proxy"), std::string::npos) << "a nested secret shows: " << shown.dump();
    ASSERT_EQ(shown["duplicates"].size(), 2u) << shown.dump();

    // A choice the core refuses: its words, and nothing settled.
    json refused = laptop.ok({{"cmd", "conflictsChoose"}, {"how", "this"}, {"id", "no-such-conflict"}});
    EXPECT_FALSE(refused.value("made", true));
    EXPECT_FALSE(refused.value("error", "").empty()) << refused.dump();
    EXPECT_EQ(refused["pairs"].size(), 3u);

    const std::pair<std::string, std::string> choices[] = {{ids[0], "this"}, {ids[1], "other"}, {ids[2], "both"}};
    for (const auto &[id, how] : choices) {
        const json made = laptop.ok({{"cmd", "conflictsChoose"}, {"how", how}, {"id", id}});
        EXPECT_TRUE(made.value("made", false)) << how << ": " << made.dump();
    }
    shown = laptop.ok({{"cmd", "conflictsView"}});
    EXPECT_TRUE(shown["pairs"].empty()) << shown.dump();
    std::string mergedAway;
    for (const auto &duplicate : shown["duplicates"]) {
        const std::string names = duplicate.value("names", "");
        const bool twins = names.find("twin") != std::string::npos;
        if (twins) mergedAway = duplicate.value("second", "");
        const json made = laptop.ok({{"cmd", "conflictsChoose"},
                                     {"how", twins ? "merge" : "dismiss"},
                                     {"first", duplicate.value("first", "")},
                                     {"second", duplicate.value("second", "")}});
        EXPECT_TRUE(made.value("made", false)) << made.dump();
    }
    EXPECT_TRUE(laptop.ok({{"cmd", "conflictsView"}})["duplicates"].empty());

    // The desktop takes what the laptop settled.
    sync(laptop);
    sync(desktop);
    const std::vector<std::string> settled = {
        "alpha on laptop", "beta on desktop", "gamma on desktop", "gamma on laptop", "pair-a", "pair-b", "twin-a"};
    std::vector<std::string> laptopLabels = hostLabels(laptop), desktopLabels = hostLabels(desktop);
    // The merge keeps one of the twins, whichever was changed last.
    for (auto *labels : {&laptopLabels, &desktopLabels})
        for (auto &label : *labels)
            if (label == "twin-b") label = "twin-a";
    EXPECT_EQ(laptopLabels, settled);
    EXPECT_EQ(desktopLabels, settled);
    const json onDesktop = desktop.ok({{"cmd", "conflictsView"}});
    EXPECT_TRUE(onDesktop["pairs"].empty()) << onDesktop.dump();
    // The merged twins are one server there too; what "not the same" dismissed, and the two
    // servers "keep both" left at one address, are this device's own to settle.
    for (const auto &duplicate : onDesktop["duplicates"]) {
        EXPECT_EQ(duplicate.value("names", "").find("twin"), std::string::npos) << onDesktop.dump();
        EXPECT_NE(duplicate.value("second", ""), mergedAway);
    }
    EXPECT_FALSE(mergedAway.empty());
}

TEST_P(EndToEnd, RulesLearnedOnOneDeviceHideAndKeepValuesOnTheOtherAfterSync)
{
    DeviceProcess &laptop = startDevice("laptop");
    DeviceProcess &desktop = startDevice("desktop");
    ASSERT_TRUE(laptop.started() && desktop.started());
    const Kit kit = signUp(laptop);
    sync(laptop);
    ASSERT_EQ(signIn(desktop, kit.secretKey), "");
    const auto print = [](DeviceProcess &device, const std::vector<std::string> &parts) {
        device.ok({{"cmd", "appHidingPrint"}, {"parts", parts}});
    };
    const auto plain = [](DeviceProcess &device, const json &expect) {
        return device.ok({{"cmd", "appHidingShows"}, {"expect", expect}})["plain"];
    };

    // The desktop's shell, open all along: a value of a label no rule knows shows, e-mail
    // addresses are covered as personal data.
    print(desktop, {"DB_PI", "N=58", "58"});
    print(desktop, {"owner: ", "ops@", "example.org"});
    print(desktop, {"backup: ", "ann@", "example.org"});
    const json before = {{"5858", true}, {"ops@example.org", false}, {"ann@example.org", false}};
    ASSERT_EQ(plain(desktop, before), before);

    // On the laptop: "Hide this value" on a selected value teaches its label, and "Not
    // sensitive" on a covered address keeps that one address.
    print(laptop, {"DB_PI", "N=42", "42"});
    const json hidden = laptop.ok(
        {{"cmd", "appHidingTeach"}, {"value", "4242"}, {"hide", true}, {"kind", "label"}, {"before", "DB_PIN="}});
    EXPECT_TRUE(hidden.value("hides", false)) << hidden.dump();
    EXPECT_TRUE(hidden.value("added", false)) << hidden.dump();
    print(laptop, {"owner: ", "ops@", "example.org"});
    const json kept = laptop.ok({{"cmd", "appHidingTeach"},
                                 {"value", "ops@example.org"},
                                 {"hide", false},
                                 {"kind", "exact"},
                                 {"before", "owner: "}});
    EXPECT_FALSE(kept.value("hides", true)) << kept.dump();
    EXPECT_EQ(plain(laptop, {{"4242", false}, {"ops@example.org", true}}),
              json({{"4242", false}, {"ops@example.org", true}}));

    // The rules travel with the vault and apply to what the desktop's session already shows.
    EXPECT_EQ(laptop.ok({{"cmd", "appSyncKept"}}).value("state", ""), "upToDate");
    EXPECT_EQ(desktop.ok({{"cmd", "appSyncKept"}}).value("state", ""), "upToDate");
    const json after = {{"5858", false}, {"ops@example.org", true}, {"ann@example.org", false}};
    EXPECT_EQ(plain(desktop, after), after);
    print(desktop, {"DB_PI", "N=77", "31"});
    EXPECT_EQ(plain(desktop, {{"7731", false}}), json({{"7731", false}})) << "a new value of the label";

    // The server holds the rules sealed in the vault, not their text.
    for (const auto &[where, value] : everything())
        for (const std::string text : {"DB_PIN", "ops@example.org"})
            EXPECT_EQ(value.find(text), std::string::npos) << text << " is stored in " << where;
}

INSTANTIATE_TEST_SUITE_P(Engines, EndToEnd, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);

} // namespace
