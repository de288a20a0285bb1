#include "zelvik/securitykey/Authenticator.h"

#include <fido.h>
#include <fido/es256.h>
#include <sodium.h>

#include <array>
#include <mutex>

namespace zelvik::securitykey {

namespace {

// A touch the user does not give ends the wait after a minute at the latest.
constexpr int kFidoTimeoutMs = 60000;
constexpr size_t kFidoMaxDevices = 16;
constexpr size_t kFidoUserIdBytes = 32;
constexpr size_t kFidoHashBytes = 32;

Failure fidoFailure(int status)
{
    switch (status) {
    case FIDO_ERR_PIN_REQUIRED:
        return {"pin_required", "The security key needs its PIN."};
    case FIDO_ERR_PIN_INVALID:
    case FIDO_ERR_PIN_AUTH_INVALID:
        return {"wrong_pin", "The PIN was not correct."};
    case FIDO_ERR_PIN_NOT_SET:
        return {"pin_not_set", "The security key has no PIN set."};
    case FIDO_ERR_PIN_BLOCKED:
    case FIDO_ERR_PIN_AUTH_BLOCKED:
    case FIDO_ERR_UV_BLOCKED:
        return {"pin_blocked", "The PIN is blocked after too many wrong tries."};
    case FIDO_ERR_ACTION_TIMEOUT:
    case FIDO_ERR_USER_ACTION_TIMEOUT:
        return {"not_touched", "The key was not touched in time."};
    case FIDO_ERR_UNSUPPORTED_ALGORITHM:
        return {"unsupported_algorithm", "The security key cannot make this type of key."};
    default:
        return {"fido", fido_strerr(status)};
    }
}

struct FidoDevice {
    fido_dev_t *dev = nullptr;
    ~FidoDevice()
    {
        if (dev) {
            fido_dev_close(dev);
            fido_dev_free(&dev);
        }
    }
};

// Opens the one security key plugged in.
std::variant<std::unique_ptr<FidoDevice>, Failure> openFidoDevice()
{
    static std::once_flag once;
    std::call_once(once, [] { fido_init(0); });
    fido_dev_info_t *list = fido_dev_info_new(kFidoMaxDevices);
    if (list == nullptr) return Failure{"fido", "Out of memory"};
    size_t found = 0;
    const int status = fido_dev_info_manifest(list, kFidoMaxDevices, &found);
    std::string path;
    if (status == FIDO_OK && found == 1) path = fido_dev_info_path(fido_dev_info_ptr(list, 0));
    fido_dev_info_free(&list, kFidoMaxDevices);
    if (status != FIDO_OK) return fidoFailure(status);
    if (found == 0) return Failure{"no_device", "No security key found. Plug it in and try again."};
    if (found > 1) return Failure{"several_devices", "More than one security key is plugged in. Keep only one."};
    auto device = std::make_unique<FidoDevice>();
    device->dev = fido_dev_new();
    if (device->dev == nullptr) return Failure{"fido", "Out of memory"};
    if (const int opened = fido_dev_open(device->dev, path.c_str()); opened != FIDO_OK) {
        fido_dev_free(&device->dev);
        return fidoFailure(opened);
    }
    fido_dev_set_timeout(device->dev, kFidoTimeoutMs);
    return device;
}

class FidoAuthenticator final : public Authenticator {
public:
    std::variant<Made, Failure> make(const MakeRequest &request) override
    {
        auto opened = openFidoDevice();
        if (auto *failure = std::get_if<Failure>(&opened)) return *failure;
        fido_dev_t *dev = std::get<std::unique_ptr<FidoDevice>>(opened)->dev;
        // Automatic: Ed25519 where the device makes it, else P-256.
        if (request.algorithm == Algorithm::automatic) {
            auto made = makeOne(dev, request, COSE_EDDSA);
            if (const auto *failure = std::get_if<Failure>(&made); !failure || failure->code != "unsupported_algorithm")
                return made;
            return makeOne(dev, request, COSE_ES256);
        }
        return makeOne(dev, request, request.algorithm == Algorithm::ed25519 ? COSE_EDDSA : COSE_ES256);
    }

    std::variant<Signed, Failure> sign(const SignRequest &request) override
    {
        auto opened = openFidoDevice();
        if (auto *failure = std::get_if<Failure>(&opened)) return *failure;
        fido_dev_t *dev = std::get<std::unique_ptr<FidoDevice>>(opened)->dev;
        fido_assert_t *assertion = fido_assert_new();
        if (assertion == nullptr) return Failure{"fido", "Out of memory"};
        const auto *handle = reinterpret_cast<const unsigned char *>(request.keyHandle.data());
        int status = fido_assert_set_clientdata_hash(
            assertion, reinterpret_cast<const unsigned char *>(request.clientDataHash.data()),
            request.clientDataHash.size());
        if (status == FIDO_OK) status = fido_assert_set_rp(assertion, request.application.c_str());
        if (status == FIDO_OK) status = fido_assert_allow_cred(assertion, handle, request.keyHandle.size());
        if (status == FIDO_OK)
            status = fido_assert_set_up(assertion, request.presence ? FIDO_OPT_TRUE : FIDO_OPT_FALSE);
        if (status == FIDO_OK && request.verify) status = fido_assert_set_uv(assertion, FIDO_OPT_TRUE);
        if (status == FIDO_OK)
            status = fido_dev_get_assert(dev, assertion, request.pin ? request.pin->c_str() : nullptr);
        std::variant<Signed, Failure> out = fidoFailure(status);
        if (status == FIDO_OK && fido_assert_count(assertion) >= 1 && fido_assert_sig_ptr(assertion, 0) != nullptr) {
            Signed done;
            done.signature.assign(reinterpret_cast<const char *>(fido_assert_sig_ptr(assertion, 0)),
                                  fido_assert_sig_len(assertion, 0));
            done.flags = fido_assert_flags(assertion, 0);
            done.counter = fido_assert_sigcount(assertion, 0);
            out = std::move(done);
        } else if (status == FIDO_OK) {
            out = Failure{"fido", "The security key gave no signature."};
        }
        fido_assert_free(&assertion);
        return out;
    }

private:
    static std::variant<Made, Failure> makeOne(fido_dev_t *dev, const MakeRequest &request, int type)
    {
        fido_cred_t *cred = fido_cred_new();
        if (cred == nullptr) return Failure{"fido", "Out of memory"};
        // The challenge is not kept: the key file holds no attestation.
        std::array<unsigned char, kFidoHashBytes> challenge{};
        std::array<unsigned char, kFidoUserIdBytes> user{};
        randombytes_buf(challenge.data(), challenge.size());
        randombytes_buf(user.data(), user.size());
        const std::string name = request.userName.empty() ? std::string("quorvane") : request.userName;
        int status = fido_cred_set_type(cred, type);
        if (status == FIDO_OK) status = fido_cred_set_clientdata_hash(cred, challenge.data(), challenge.size());
        if (status == FIDO_OK) status = fido_cred_set_rp(cred, request.application.c_str(), nullptr);
        if (status == FIDO_OK)
            status = fido_cred_set_user(cred, user.data(), user.size(), name.c_str(), nullptr, nullptr);
        if (status == FIDO_OK && request.resident) status = fido_cred_set_rk(cred, FIDO_OPT_TRUE);
        if (status == FIDO_OK && request.verify) status = fido_cred_set_uv(cred, FIDO_OPT_TRUE);
        if (status == FIDO_OK) status = fido_dev_make_cred(dev, cred, request.pin ? request.pin->c_str() : nullptr);
        std::variant<Made, Failure> out = fidoFailure(status);
        if (status == FIDO_OK) {
            Made made;
            made.ed25519 = type == COSE_EDDSA;
            const auto *key = reinterpret_cast<const char *>(fido_cred_pubkey_ptr(cred));
            const size_t size = fido_cred_pubkey_len(cred);
            // P-256 comes as x and y; SSH keeps the uncompressed point.
            if (key && made.ed25519 && size == 32) made.publicKey.assign(key, size);
            else if (key && !made.ed25519 && size == 64)
                made.publicKey = std::string(1, '\x04') + std::string(key, size);
            made.keyHandle.assign(reinterpret_cast<const char *>(fido_cred_id_ptr(cred)), fido_cred_id_len(cred));
            if (made.publicKey.empty() || made.keyHandle.empty())
                out = Failure{"fido", "The security key answered a credential without its key."};
            else out = std::move(made);
        }
        fido_cred_free(&cred);
        return out;
    }
};

std::mutex g_authenticatorMutex;
std::shared_ptr<Authenticator> g_replacement;

} // namespace

std::shared_ptr<Authenticator> fidoAuthenticator()
{
    static const auto device = std::make_shared<FidoAuthenticator>();
    return device;
}

std::shared_ptr<Authenticator> authenticator()
{
    std::lock_guard lock(g_authenticatorMutex);
    return g_replacement ? g_replacement : fidoAuthenticator();
}

void setAuthenticator(std::shared_ptr<Authenticator> replacement)
{
    std::lock_guard lock(g_authenticatorMutex);
    g_replacement = std::move(replacement);
}

} // namespace zelvik::securitykey
