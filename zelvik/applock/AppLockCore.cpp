#include "zelvik/applock/AppLockCore.h"

#include "zelvik/crypto/Sodium.h"
#include "zelvik/storage/PrivatePaths.h"
#include "zelvik/vault/LocalKeyStore.h"
#include "zelvik/vault/SealedBox.h"
#include "zelvik/vault/Vault.h"
#include "zelvik/vault/VaultError.h"
#include "zelvik/vault/VaultFolder.h"
#include "zelvik/vault/VaultModule.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace zelvik::applock {

namespace {

using Json = nlohmann::json;
using crypto::SecureBytes;
using crypto::Sodium;

constexpr const char *kStoreName = "app-lock";
constexpr size_t kPinLength = 6;

int64_t systemMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

#ifdef QV_APPLOCK_TEST_CLOCK
// Test builds only: the wall clock may come from a file the test writes (milliseconds), so that
// the waits between PINs pass without sleeping.
int64_t testOrSystemMillis()
{
    if (const char *file = std::getenv("QUORVANE_TEST_CLOCK_FILE"); file && *file) {
        std::ifstream in(file);
        long long value = 0;
        if (in >> value) return value;
    }
    return systemMillis();
}
#endif

std::string hexOf(std::span<const uint8_t> bytes) { return Sodium::hex(bytes); }

std::vector<uint8_t> fromHex(const std::string &text)
{
    if (text.size() % 2) throw vault::VaultError("the app lock's state is damaged");
    std::vector<uint8_t> out(text.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        const auto nibble = [&](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            throw vault::VaultError("the app lock's state is damaged");
        };
        out[i] = uint8_t(nibble(text[2 * i]) << 4 | nibble(text[2 * i + 1]));
    }
    return out;
}

void requirePin(const std::string &pin)
{
    if (pin.size() != kPinLength || !std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw vault::VaultError("pin_invalid", "The PIN must be six digits.");
}

void requireBiometricKey(std::span<const uint8_t> key)
{
    if (key.size() != 32) throw vault::VaultError("the biometric key must be 32 bytes");
}

std::string wayContext(const char *way, const std::string &vaultUuid)
{
    return std::string("zelvik-app-lock-1|") + way + "|" + vaultUuid;
}

// The PIN alone is a small space: joined with a key of this device it cannot be guessed away
// from this device's keyring, and Argon2id slows guessing on it.
SecureBytes pinKey(const SecureBytes &localKey, const std::string &pin, std::span<const uint8_t> salt,
                   Sodium::PasswordCost cost)
{
    const SecureBytes deviceKey = Sodium::keyedHash(localKey, Sodium::asBytes("zelvik-app-lock-pin-1"));
    std::string joined = pin;
    joined += '|';
    joined += hexOf(deviceKey.bytes());
    SecureBytes key = Sodium::passwordKey(joined, salt, cost);
    crypto::wipe(joined);
    return key;
}

SecureBytes biometricWrapKey(const SecureBytes &localKey, std::span<const uint8_t> biometricKey)
{
    const SecureBytes deviceKey = Sodium::keyedHash(localKey, Sodium::asBytes("zelvik-app-lock-biometric-1"));
    return Sodium::keyedHash(deviceKey, biometricKey);
}

// Holds an advisory lock on a file beside the state for a read-change-write, so that two
// processes of this user never lose each other's count of wrong PINs.
class FileLock final {
public:
    explicit FileLock(const std::filesystem::path &file)
    {
        _fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (_fd < 0) throw vault::VaultError("the app lock's state cannot be locked: " + file.string());
        while (::flock(_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(_fd);
                throw vault::VaultError("the app lock's state cannot be locked: " + file.string());
            }
        }
    }
    ~FileLock()
    {
        ::flock(_fd, LOCK_UN);
        ::close(_fd);
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

private:
    int _fd = -1;
};

} // namespace

struct AppLockCore::State {
    std::string vaultUuid;
    struct PinWay {
        std::vector<uint8_t> salt;
        Sodium::PasswordCost cost;
        std::vector<uint8_t> wrap;
    };
    std::optional<PinWay> pin;
    std::optional<std::vector<uint8_t>> biometricWrap;
    uint32_t wrongTries = 0;
    int64_t lastWrongMs = 0;
    bool pinOff = false;
    bool biometricLost = false;
    // Counts the writes of this vault's state; the keyring keeps the last one's (Place::Count).
    uint64_t generation = 0;

    std::string toText() const
    {
        Json j = {{"v", 1},
                  {"vault", vaultUuid},
                  {"gen", generation},
                  {"tries", wrongTries},
                  {"lastWrong", lastWrongMs},
                  {"pinOff", pinOff},
                  {"biometricLost", biometricLost}};
        if (pin)
            j["pin"] = {{"salt", hexOf(pin->salt)},
                        {"ops", pin->cost.opsLimit},
                        {"mem", pin->cost.memLimit},
                        {"wrap", hexOf(pin->wrap)}};
        if (biometricWrap) j["biometric"] = hexOf(*biometricWrap);
        return j.dump();
    }

    static State fromText(const std::string &text)
    {
        try {
            const Json j = Json::parse(text);
            State s;
            s.vaultUuid = j.at("vault").get<std::string>();
            s.wrongTries = j.at("tries").get<uint32_t>();
            s.lastWrongMs = j.at("lastWrong").get<int64_t>();
            s.pinOff = j.at("pinOff").get<bool>();
            s.biometricLost = j.at("biometricLost").get<bool>();
            s.generation = j.value("gen", uint64_t(0));
            if (j.contains("pin")) {
                const Json &p = j.at("pin");
                s.pin = PinWay{fromHex(p.at("salt").get<std::string>()),
                               {p.at("ops").get<uint64_t>(), p.at("mem").get<uint64_t>()},
                               fromHex(p.at("wrap").get<std::string>())};
            }
            if (j.contains("biometric")) s.biometricWrap = fromHex(j.at("biometric").get<std::string>());
            return s;
        } catch (const vault::VaultError &) {
            throw;
        } catch (const std::exception &) {
            throw vault::VaultError("the app lock's state is damaged");
        }
    }
};

struct AppLockCore::Place {
    std::filesystem::path dbPath;
    std::filesystem::path file;
    SecureBytes localKey;
    std::string vaultUuid;
    // The keyring that keeps the count beside the file; none where only the lock's presence
    // is asked (guards).
    vault::LocalKeyStore *keys = nullptr;

    // What the keyring keeps of the last state written: the file alone can be put back from an
    // earlier copy (with fewer wrong PINs, or with a PIN since wiped), the keyring's item is not
    // put back with it.
    struct Count {
        uint64_t generation = 0;
        uint32_t tries = 0;
        int64_t lastWrongMs = 0;
        std::string ways; // a keyed hash of the quick ways in; empty for none
    };

    vault::SealedBox box() const { return vault::SealedBox(localKey, kStoreName); }
    FileLock lock() const { return FileLock(file.string() + ".lock"); }
    std::string countName() const { return "app-lock-count:" + vaultUuid; }

    std::string waysOf(const State &state) const
    {
        if (!state.pin && !state.biometricWrap) return {};
        std::string joined = "zelvik-app-lock-ways-1";
        if (state.pin) joined += "|pin|" + hexOf(state.pin->salt) + "|" + hexOf(state.pin->wrap);
        if (state.biometricWrap) joined += "|biometric|" + hexOf(*state.biometricWrap);
        return hexOf(Sodium::keyedHash(localKey, Sodium::asBytes(joined)).bytes());
    }

    // None when the keyring holds no count for this vault, or one that does not open.
    std::optional<Count> readCount() const
    {
        const auto text = keys->readValue(countName());
        if (!text) return std::nullopt;
        try {
            const Json j = Json::parse(box().open(fromHex(*text), countName()));
            return Count{j.at("gen").get<uint64_t>(), j.at("tries").get<uint32_t>(), j.at("lastWrong").get<int64_t>(),
                         j.at("ways").get<std::string>()};
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }
    void writeCount(const Count &count) const
    {
        const Json j = {
            {"gen", count.generation}, {"tries", count.tries}, {"lastWrong", count.lastWrongMs}, {"ways", count.ways}};
        keys->writeValue(countName(), hexOf(box().seal(j.dump(), countName())));
    }
    uint64_t lastGeneration() const
    {
        const auto count = readCount();
        return count ? count->generation : 0;
    }

    // A file older than the keyring's count was put back: the wrong PINs counted since stay
    // counted, and quick ways in that are not the ones last written (a PIN wiped at the tenth
    // wrong try, or since changed) do not come back with it. A file written since counts were
    // kept whose count has gone from the keyring is treated alike.
    void keepCount(State &state) const
    {
        const auto count = readCount();
        if (count ? state.generation >= count->generation : state.generation == 0) return;
        if (count && count->ways == waysOf(state)) {
            state.wrongTries = std::max(state.wrongTries, count->tries);
            state.lastWrongMs = std::max(state.lastWrongMs, count->lastWrongMs);
            state.generation = count->generation;
            return;
        }
        if (state.pin) state.pinOff = true;
        if (state.biometricWrap) state.biometricLost = true;
        state.pin.reset();
        state.biometricWrap.reset();
        state.wrongTries = 0;
        state.lastWrongMs = 0;
    }

    // None when no lock is on for this vault (no file, or one left by another vault).
    std::optional<State> read() const
    {
        const auto text = box().readFile(file);
        if (!text) return std::nullopt;
        State state = State::fromText(*text);
        if (state.vaultUuid != vaultUuid) return std::nullopt;
        if (keys) keepCount(state);
        return state;
    }
    // The file first, then the keyring: a process ended between leaves the file the newer, which
    // then counts.
    void write(State state) const
    {
        if (keys) state.generation = std::max(state.generation, lastGeneration()) + 1;
        box().writeFile(file, state.toText());
        if (keys) writeCount({state.generation, state.wrongTries, state.lastWrongMs, waysOf(state)});
    }
    void remove() const
    {
        std::error_code ec;
        std::filesystem::remove(file, ec);
        if (ec) throw vault::VaultError("the app lock's state could not be removed: " + ec.message());
        storage::PrivatePaths::syncFolder(file.parent_path(), file);
        // A copy of the file put back later finds no way in it last held.
        if (keys) writeCount({lastGeneration() + 1, 0, 0, {}});
    }
};

AppLockCore::AppLockCore(vault::VaultModule &vaults, Clock clock) : _vaults(vaults), _clock(std::move(clock))
{
    if (!_clock) _clock = systemMillis;
}

AppLockCore &AppLockCore::shared()
{
#ifdef QV_APPLOCK_TEST_CLOCK
    static AppLockCore core(vault::VaultModule::shared(), testOrSystemMillis);
#else
    static AppLockCore core(vault::VaultModule::shared());
#endif
    static const bool installed = [] {
        vault::VaultModule::shared().setAppLockCheck(
            [](const std::filesystem::path &path, const SecureBytes &localKey, const std::string &uuid) {
                return core.guards(path, localKey, uuid);
            });
        return true;
    }();
    (void)installed;
    return core;
}

void AppLockCore::setPinCost(Sodium::PasswordCost cost)
{
    std::lock_guard lock(_mutex);
    _pinCost = cost;
}

uint64_t AppLockCore::waitAfter(uint32_t wrongTries)
{
    // Four free tries for slips of the finger, then waits from half a minute to an hour.
    static constexpr uint64_t kWaits[] = {0, 0, 0, 0, 30, 60, 300, 900, 3600, 3600};
    return kWaits[std::min<size_t>(wrongTries, std::size(kWaits) - 1)];
}

AppLockCore::Place AppLockCore::openVaultPlace()
{
    const auto vault = _vaults.openVault();
    Place place;
    place.dbPath = vault->path();
    place.file = vault->path().parent_path() / kFileName;
    place.localKey = _vaults.localKeys().resolve(_vaults.localKeys().reference());
    place.vaultUuid = vault->vaultUuid();
    place.keys = &_vaults.localKeys();
    return place;
}

AppLockCore::Place AppLockCore::lockedPlace(const std::string &dbPath, std::span<const uint8_t> localKeyRef)
{
    Place place;
    place.dbPath = vault::VaultFolder::shared().vaultPath(dbPath);
    place.file = place.dbPath.parent_path() / kFileName;
    place.localKey = _vaults.localKeys().resolve(localKeyRef);
    place.vaultUuid = vault::Vault::fileUuid(place.dbPath);
    place.keys = &_vaults.localKeys();
    return place;
}

LockInfo AppLockCore::infoOf(const State &state) const
{
    LockInfo info;
    info.pinOn = state.pin.has_value();
    info.biometricOn = state.biometricWrap.has_value();
    info.wrongTries = state.wrongTries;
    info.pinOff = state.pinOff;
    info.biometricLost = state.biometricLost;
    if (state.pin && state.wrongTries > 0) {
        const int64_t now = _clock();
        const int64_t waitMs = int64_t(waitAfter(state.wrongTries)) * 1000;
        // A clock set back before the last wrong PIN does not shorten the wait: it counts from now.
        const int64_t since = std::max<int64_t>(0, now - state.lastWrongMs);
        const int64_t left = now < state.lastWrongMs ? waitMs : waitMs - since;
        if (left > 0) info.waitSeconds = uint64_t((left + 999) / 1000);
    }
    return info;
}

std::optional<LockInfo> AppLockCore::info()
{
    const Place place = openVaultPlace();
    const auto state = place.read();
    if (!state) return std::nullopt;
    return infoOf(*state);
}

void AppLockCore::enable(const std::optional<std::vector<uint8_t>> &biometricKey, const std::optional<std::string> &pin)
{
    if (pin) requirePin(*pin);
    if (biometricKey) requireBiometricKey(*biometricKey);
    const Place place = openVaultPlace();
    const auto vault = _vaults.openVault();
    const auto fileLock = place.lock();
    State state = place.read().value_or(State{});
    state.vaultUuid = place.vaultUuid;
    const SecureBytes master = vault->masterKeyCopy();
    if (pin) {
        Sodium::PasswordCost cost;
        {
            std::lock_guard lock(_mutex);
            cost = _pinCost;
        }
        std::vector<uint8_t> salt = Sodium::randomBytes(Sodium::kSaltSize);
        const SecureBytes key = pinKey(place.localKey, *pin, salt, cost);
        state.pin = State::PinWay{
            salt, cost, Sodium::seal(master.bytes(), Sodium::asBytes(wayContext("pin", place.vaultUuid)), key)};
        state.wrongTries = 0;
        state.lastWrongMs = 0;
    }
    if (biometricKey) {
        const SecureBytes key = biometricWrapKey(place.localKey, *biometricKey);
        state.biometricWrap = Sodium::seal(master.bytes(), Sodium::asBytes(wayContext("biometric", place.vaultUuid)),
                                           key);
        state.biometricLost = false;
    }
    place.write(state);
    // The lock is written first: a failure here leaves it on with the copy still there, which the
    // next enable or the next password unlock removes, never the other way round.
    vault->forgetRemembered();
}

void AppLockCore::setPin(const std::optional<std::string> &pin)
{
    if (pin) requirePin(*pin);
    const Place place = openVaultPlace();
    const auto fileLock = place.lock();
    auto state = place.read();
    if (!state) throw vault::VaultError("app_lock_off", "The app lock is not on for this vault.");
    if (!pin) {
        state->pin.reset();
    } else {
        Sodium::PasswordCost cost;
        {
            std::lock_guard lock(_mutex);
            cost = _pinCost;
        }
        const SecureBytes master = _vaults.openVault()->masterKeyCopy();
        std::vector<uint8_t> salt = Sodium::randomBytes(Sodium::kSaltSize);
        const SecureBytes key = pinKey(place.localKey, *pin, salt, cost);
        state->pin = State::PinWay{
            salt, cost, Sodium::seal(master.bytes(), Sodium::asBytes(wayContext("pin", place.vaultUuid)), key)};
    }
    state->wrongTries = 0;
    state->lastWrongMs = 0;
    place.write(*state);
}

void AppLockCore::setBiometric(const std::optional<std::vector<uint8_t>> &biometricKey)
{
    if (biometricKey) requireBiometricKey(*biometricKey);
    const Place place = openVaultPlace();
    const auto fileLock = place.lock();
    auto state = place.read();
    if (!state) throw vault::VaultError("app_lock_off", "The app lock is not on for this vault.");
    if (!biometricKey) {
        state->biometricWrap.reset();
    } else {
        const SecureBytes master = _vaults.openVault()->masterKeyCopy();
        const SecureBytes key = biometricWrapKey(place.localKey, *biometricKey);
        state->biometricWrap = Sodium::seal(master.bytes(), Sodium::asBytes(wayContext("biometric", place.vaultUuid)),
                                            key);
        state->biometricLost = false;
    }
    place.write(*state);
}

void AppLockCore::disable()
{
    const Place place = openVaultPlace();
    const auto vault = _vaults.openVault();
    const auto fileLock = place.lock();
    // The remembered copy comes back before the lock goes: a failure between leaves the lock on.
    vault->keepRemembered();
    place.remove();
}

void AppLockCore::clearNotes()
{
    const Place place = openVaultPlace();
    const auto fileLock = place.lock();
    auto state = place.read();
    if (!state) return;
    state->pinOff = false;
    state->biometricLost = false;
    place.write(*state);
}

std::optional<LockInfo> AppLockCore::status(const std::string &dbPath, std::span<const uint8_t> localKeyRef)
{
    const Place place = lockedPlace(dbPath, localKeyRef);
    const auto state = place.read();
    if (!state) return std::nullopt;
    return infoOf(*state);
}

PinResult AppLockCore::unlockPin(const std::string &dbPath, std::span<const uint8_t> localKeyRef,
                                 const std::string &pin, const std::optional<std::string> &secretKey)
{
    const Place place = lockedPlace(dbPath, localKeyRef);
    std::optional<State::PinWay> way;
    {
        const auto fileLock = place.lock();
        auto state = place.read();
        if (!state || !state->pin) throw vault::VaultError("pin_off", "No PIN opens this vault on this device.");
        if (state->lastWrongMs > _clock()) {
            // The clock was set back: the wait counts from now, not from a time still to come.
            state->lastWrongMs = _clock();
            place.write(*state);
        }
        if (const LockInfo now = infoOf(*state); now.waitSeconds > 0) return {"wait", 0, now.waitSeconds};
        // Counted before the check: a process ended while Argon2id runs still used its try.
        state->wrongTries += 1;
        state->lastWrongMs = _clock();
        place.write(*state);
        way = state->pin;
    }
    const bool wellFormed = pin.size() == kPinLength &&
        std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
    SecureBytes master;
    if (wellFormed) {
        const SecureBytes key = pinKey(place.localKey, pin, way->salt, way->cost);
        if (!Sodium::open(way->wrap, Sodium::asBytes(wayContext("pin", place.vaultUuid)), key, master)) master = {};
    }
    const auto fileLock = place.lock();
    auto state = place.read();
    if (!state || !state->pin) throw vault::VaultError("pin_off", "No PIN opens this vault on this device.");
    if (master.empty() || state->pin->wrap != way->wrap) {
        if (state->wrongTries >= kMaxTries) {
            state->pin.reset();
            state->biometricWrap.reset();
            state->pinOff = true;
            state->wrongTries = 0;
            state->lastWrongMs = 0;
            place.write(*state);
            return {"wiped", 0, 0};
        }
        return {"wrong", kMaxTries - state->wrongTries, waitAfter(state->wrongTries)};
    }
    // The right PIN ends the count even when the opening then fails for another reason.
    state->wrongTries = 0;
    state->lastWrongMs = 0;
    place.write(*state);
    _vaults.vaultOpenWithMasterKey(place.dbPath.string(), localKeyRef, std::move(master), secretKey);
    return {"opened", 0, 0};
}

void AppLockCore::unlockBiometric(const std::string &dbPath, std::span<const uint8_t> localKeyRef,
                                  std::span<const uint8_t> biometricKey, const std::optional<std::string> &secretKey)
{
    requireBiometricKey(biometricKey);
    const Place place = lockedPlace(dbPath, localKeyRef);
    std::vector<uint8_t> wrap;
    {
        const auto fileLock = place.lock();
        const auto state = place.read();
        if (!state || !state->biometricWrap)
            throw vault::VaultError("biometric_off", "Biometric unlock is not on for this vault on this device.");
        wrap = *state->biometricWrap;
    }
    SecureBytes master;
    const SecureBytes key = biometricWrapKey(place.localKey, biometricKey);
    if (!Sodium::open(wrap, Sodium::asBytes(wayContext("biometric", place.vaultUuid)), key, master))
        throw vault::VaultError("biometric_wrong", "The biometric key does not open this vault.");
    _vaults.vaultOpenWithMasterKey(place.dbPath.string(), localKeyRef, std::move(master), secretKey);
}

void AppLockCore::forgetBiometric(const std::string &dbPath, std::span<const uint8_t> localKeyRef)
{
    const Place place = lockedPlace(dbPath, localKeyRef);
    const auto fileLock = place.lock();
    auto state = place.read();
    if (!state || !state->biometricWrap) return;
    state->biometricWrap.reset();
    state->biometricLost = true;
    place.write(*state);
}

bool AppLockCore::guards(const std::filesystem::path &dbPath, const SecureBytes &localKey, const std::string &vaultUuid)
{
    Place place;
    place.dbPath = dbPath;
    place.file = dbPath.parent_path() / kFileName;
    place.localKey = localKey.clone();
    place.vaultUuid = vaultUuid;
    try {
        return place.read().has_value();
    } catch (const std::exception &) {
        std::error_code ec;
        return std::filesystem::exists(place.file, ec);
    }
}

} // namespace zelvik::applock
