#include "zelvik/vault/LocalKeyStore.h"

#include "zelvik/crypto/Sodium.h"
#include "zelvik/storage/PrivatePaths.h"
#include "zelvik/storage/StorageError.h"
#include "zelvik/vault/CrashPoints.h"
#include "zelvik/vault/KeychainScope.h"
#include "zelvik/vault/VaultError.h"
#include "zelvik/vault/VaultFolder.h"

#include <libsecret/secret.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace zelvik::vault {

namespace {

constexpr size_t kIdSize = 16;
constexpr std::string_view kReferencePrefix = "zelvik-local-key:1:";

const SecretSchema *schema()
{
    static const SecretSchema s = {"com.quorvane.zelvik.LocalKey",
                                   SECRET_SCHEMA_NONE,
                                   {{"scope", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

constexpr const char *kPurpose = "local-key";

struct ErrorFree {
    void operator()(GError *e) const { g_error_free(e); }
};
struct ValueUnref {
    void operator()(SecretValue *v) const { secret_value_unref(v); }
};

std::string messageOf(GError *error) { return error && error->message ? error->message : "unknown failure"; }

[[noreturn]] void throwNoKeyring(GError *error)
{
    throw VaultError("no system keyring is available (Secret Service: " + messageOf(error) +
                     "); the local key is never kept outside the keyring");
}

// An exclusive flock(2) on the lock file, held until destruction (or the process's end).
class FileLock final {
public:
    explicit FileLock(const std::filesystem::path &file)
    {
        try {
            storage::PrivatePaths::ensureFolder(file.parent_path());
        } catch (const storage::StorageError &e) {
            throw VaultError(std::string("the local key's lock file cannot be made: ") + e.what());
        }
        _fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (_fd < 0) fail(file);
        if (::flock(_fd, LOCK_EX | LOCK_NB) == 0) return;
        if (errno != EWOULDBLOCK) fail(file);
        // Another process is creating the key.
        CrashPoints::reach("local-key-lock-busy");
        while (::flock(_fd, LOCK_EX) != 0) {
            if (errno != EINTR) fail(file);
        }
    }
    ~FileLock()
    {
        if (_fd >= 0) ::close(_fd);
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

private:
    [[noreturn]] void fail(const std::filesystem::path &file)
    {
        const std::string reason = std::strerror(errno);
        if (_fd >= 0) ::close(_fd);
        throw VaultError("the local key's lock file " + file.string() + " cannot be locked: " + reason);
    }

    int _fd = -1;
};

} // namespace

LocalKeyStore::LocalKeyStore(std::string scope, LockFolder lockFolder)
    : _scope(KeychainScope::checked(scope)), _lockFolder(std::move(lockFolder))
{ }

LocalKeyStore &LocalKeyStore::shared()
{
    static LocalKeyStore store(KeychainScope::fromEnvironment(), [] { return VaultFolder::shared().folder(); });
    return store;
}

std::vector<uint8_t> LocalKeyStore::reference()
{
    std::lock_guard lock(_mutex);
    if (!_cached) _cached = lookup();
    if (!_cached) {
        std::optional<FileLock> fileLock;
        if (const auto file = lockFile()) fileLock.emplace(*file);
        // Whoever held the lock before us may have stored the key meanwhile.
        _cached = lookup();
        if (!_cached) {
            CrashPoints::reach("local-key-absent");
            create();
            // A process that stored a key without the lock (or outside this folder's lock) may
            // have replaced ours: the key is whatever the keyring holds now.
            _cached = lookup();
            if (!_cached) throw VaultError("the system keyring did not keep the local key");
        }
    }
    return referenceOf(_cached->id);
}

std::optional<std::filesystem::path> LocalKeyStore::lockFile() const
{
    if (!_lockFolder) return std::nullopt;
    const auto folder = _lockFolder();
    if (!folder) return std::nullopt;
    return *folder / (_scope.empty() ? std::string(".local-key.lock") : ".local-key." + _scope + ".lock");
}

crypto::SecureBytes LocalKeyStore::resolve(std::span<const uint8_t> reference)
{
    const std::string_view text(reinterpret_cast<const char *>(reference.data()), reference.size());
    const std::string expectedPrefix = std::string(kReferencePrefix) + _scope + ":";
    if (!text.starts_with(expectedPrefix) || text.size() != expectedPrefix.size() + 2 * kIdSize)
        throw VaultError("the local key reference is not one of this device's keychain scope");
    std::lock_guard lock(_mutex);
    if (!_cached) _cached = lookup();
    if (!_cached) throw VaultError("the local key is no longer in the system keyring");
    if (text.substr(expectedPrefix.size()) != crypto::Sodium::hex(_cached->id)) {
        // The keyring may have been given a new key since this process read it.
        _cached = lookup();
        if (!_cached || text.substr(expectedPrefix.size()) != crypto::Sodium::hex(_cached->id))
            throw VaultError("the local key reference names a key that the system keyring no "
                             "longer holds");
    }
    return _cached->key.clone();
}

void LocalKeyStore::remove()
{
    std::lock_guard lock(_mutex);
    GError *raw = nullptr;
    secret_password_clear_sync(schema(), nullptr, &raw, "scope", _scope.c_str(), "purpose", kPurpose, nullptr);
    std::unique_ptr<GError, ErrorFree> error(raw);
    _cached.reset();
    if (error) throwNoKeyring(error.get());
}

namespace {

struct PasswordFree {
    void operator()(gchar *p) const { secret_password_free(p); }
};

void requireValuePurpose(const std::string &purpose)
{
    if (purpose.empty() || purpose == kPurpose) throw VaultError("a keyring value needs a purpose of its own");
}

} // namespace

std::optional<std::string> LocalKeyStore::readValue(const std::string &purpose)
{
    requireValuePurpose(purpose);
    GError *raw = nullptr;
    std::unique_ptr<gchar, PasswordFree> text(secret_password_lookup_sync(
        schema(), nullptr, &raw, "scope", _scope.c_str(), "purpose", purpose.c_str(), nullptr));
    std::unique_ptr<GError, ErrorFree> error(raw);
    if (error) throwNoKeyring(error.get());
    if (!text) return std::nullopt;
    return std::string(text.get());
}

void LocalKeyStore::writeValue(const std::string &purpose, const std::string &text)
{
    requireValuePurpose(purpose);
    const std::string label = "Quorvane " + purpose + (_scope.empty() ? std::string() : " (" + _scope + ")");
    GError *raw = nullptr;
    const gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(),
                                                   nullptr, &raw, "scope", _scope.c_str(), "purpose", purpose.c_str(),
                                                   nullptr);
    std::unique_ptr<GError, ErrorFree> error(raw);
    if (!ok || error) {
        if (error && (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR)) throwNoKeyring(error.get());
        throw VaultError("the system keyring did not keep " + purpose + ": " + messageOf(error.get()));
    }
}

void LocalKeyStore::removeValue(const std::string &purpose)
{
    requireValuePurpose(purpose);
    GError *raw = nullptr;
    secret_password_clear_sync(schema(), nullptr, &raw, "scope", _scope.c_str(), "purpose", purpose.c_str(), nullptr);
    std::unique_ptr<GError, ErrorFree> error(raw);
    if (error) throwNoKeyring(error.get());
}

std::optional<LocalKeyStore::Item> LocalKeyStore::lookup()
{
    GError *raw = nullptr;
    std::unique_ptr<SecretValue, ValueUnref> value(secret_password_lookup_binary_sync(
        schema(), nullptr, &raw, "scope", _scope.c_str(), "purpose", kPurpose, nullptr));
    std::unique_ptr<GError, ErrorFree> error(raw);
    if (error) throwNoKeyring(error.get());
    if (!value) return std::nullopt;
    gsize length = 0;
    const gchar *bytes = secret_value_get(value.get(), &length);
    if (length != kIdSize + kKeySize) throw VaultError("the local key in the system keyring is damaged");
    const auto *data = reinterpret_cast<const uint8_t *>(bytes);
    Item item;
    item.id.assign(data, data + kIdSize);
    item.key = crypto::SecureBytes(std::span(data + kIdSize, kKeySize));
    return item;
}

void LocalKeyStore::create()
{
    crypto::SecureBytes stored = crypto::SecureBytes::random(kIdSize + kKeySize);
    std::unique_ptr<SecretValue, ValueUnref> value(secret_value_new(reinterpret_cast<const gchar *>(stored.data()),
                                                                    static_cast<gssize>(stored.size()),
                                                                    "application/octet-stream"));
    const std::string label = _scope.empty() ? std::string("Quorvane local key")
                                             : "Quorvane local key (" + _scope + ")";
    GError *raw = nullptr;
    const gboolean ok = secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                          value.get(), nullptr, &raw, "scope", _scope.c_str(),
                                                          "purpose", kPurpose, nullptr);
    std::unique_ptr<GError, ErrorFree> error(raw);
    if (!ok || error) {
        if (error && (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR)) throwNoKeyring(error.get());
        throw VaultError("the system keyring did not keep the local key: " + messageOf(error.get()));
    }
}

std::vector<uint8_t> LocalKeyStore::referenceOf(std::span<const uint8_t> id) const
{
    const std::string text = std::string(kReferencePrefix) + _scope + ":" + crypto::Sodium::hex(id);
    return {text.begin(), text.end()};
}

} // namespace zelvik::vault
