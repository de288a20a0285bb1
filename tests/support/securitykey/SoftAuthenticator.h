#pragma once

// A FIDO2 authenticator in software for the tests (no device exists on the test machines): it
// makes Ed25519 and P-256 credentials, signs assertions over the authenticator data and the
// client data hash as a device does, and keeps a PIN when given one. Its signatures are checked
// by OpenSSH's sshd and ssh-keygen, not by our code.

#include "zelvik/securitykey/Authenticator.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sodium.h>

#include <map>
#include <memory>
#include <mutex>

namespace qv::test {

class SoftAuthenticator final : public zelvik::securitykey::Authenticator {
public:
    using Failure = zelvik::securitykey::Failure;

    // What the device is like; tests change it between calls.
    bool plugged = true;
    bool makesEd25519 = true;
    std::optional<std::string> pin; // a PIN set on the device
    int makes = 0;
    int signs = 0;
    std::vector<std::optional<std::string>> pinsGiven; // the PIN of each call, in order

    std::variant<zelvik::securitykey::Made, Failure> make(const zelvik::securitykey::MakeRequest &request) override
    {
        std::lock_guard lock(_mutex);
        ++makes;
        pinsGiven.push_back(request.pin);
        if (!plugged) return Failure{"no_device", "No security key found."};
        if (auto refused = checkPin(request.verify, request.pin)) return *refused;
        const bool ed25519 = request.algorithm != zelvik::securitykey::Algorithm::ecdsa;
        if (ed25519 && !makesEd25519) {
            if (request.algorithm == zelvik::securitykey::Algorithm::ed25519)
                return Failure{"unsupported_algorithm", "Not made here."};
            return makeOne(false, request);
        }
        return makeOne(ed25519, request);
    }

    std::variant<zelvik::securitykey::Signed, Failure> sign(const zelvik::securitykey::SignRequest &request) override
    {
        std::lock_guard lock(_mutex);
        ++signs;
        pinsGiven.push_back(request.pin);
        if (!plugged) return Failure{"no_device", "No security key found."};
        const auto found = _credentials.find(request.keyHandle);
        if (found == _credentials.end() || found->second.application != request.application)
            return Failure{"fido", "No such credential."};
        Credential &c = found->second;
        if (auto refused = checkPin(request.verify || c.verify, request.pin)) return *refused;
        const bool verified = request.pin.has_value();
        zelvik::securitykey::Signed out;
        out.flags = uint8_t((request.presence ? 0x01 : 0) | (verified ? 0x04 : 0));
        out.counter = ++c.counter;
        // Authenticator data (application hash, flags, counter), then the client data hash.
        std::string message(32, '\0');
        SHA256(reinterpret_cast<const unsigned char *>(c.application.data()), c.application.size(),
               reinterpret_cast<unsigned char *>(message.data()));
        message += char(out.flags);
        for (int shift = 24; shift >= 0; shift -= 8) message += char((out.counter >> shift) & 0xff);
        message += request.clientDataHash;
        if (c.ed25519) {
            out.signature.resize(crypto_sign_BYTES);
            crypto_sign_detached(reinterpret_cast<unsigned char *>(out.signature.data()), nullptr,
                                 reinterpret_cast<const unsigned char *>(message.data()), message.size(),
                                 reinterpret_cast<const unsigned char *>(c.edSecret.data()));
        } else {
            EVP_MD_CTX *ctx = EVP_MD_CTX_new();
            size_t size = 0;
            const auto *bytes = reinterpret_cast<const unsigned char *>(message.data());
            EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, c.ecKey.get());
            EVP_DigestSign(ctx, nullptr, &size, bytes, message.size());
            out.signature.resize(size);
            EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(out.signature.data()), &size, bytes, message.size());
            out.signature.resize(size);
            EVP_MD_CTX_free(ctx);
        }
        return out;
    }

private:
    struct Credential {
        std::string application;
        bool ed25519 = true;
        bool verify = false;
        std::string edSecret; // libsodium's 64-byte secret key
        std::shared_ptr<EVP_PKEY> ecKey;
        uint32_t counter = 0;
    };

    std::optional<Failure> checkPin(bool needed, const std::optional<std::string> &given) const
    {
        if (!pin) return std::nullopt;
        if (!given) return needed ? std::optional<Failure>(Failure{"pin_required", "PIN needed."}) : std::nullopt;
        if (*given != *pin) return Failure{"wrong_pin", "Wrong PIN."};
        return std::nullopt;
    }

    std::variant<zelvik::securitykey::Made, Failure> makeOne(bool ed25519,
                                                             const zelvik::securitykey::MakeRequest &request)
    {
        Credential c;
        c.application = request.application;
        c.ed25519 = ed25519;
        c.verify = request.verify;
        zelvik::securitykey::Made made;
        made.ed25519 = ed25519;
        if (ed25519) {
            c.edSecret.resize(crypto_sign_SECRETKEYBYTES);
            made.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
            crypto_sign_keypair(reinterpret_cast<unsigned char *>(made.publicKey.data()),
                                reinterpret_cast<unsigned char *>(c.edSecret.data()));
        } else {
            c.ecKey.reset(EVP_EC_gen("P-256"), &EVP_PKEY_free);
            unsigned char point[65];
            size_t size = 0;
            EVP_PKEY_get_octet_string_param(c.ecKey.get(), "encoded-pub-key", point, sizeof point, &size);
            made.publicKey.assign(reinterpret_cast<const char *>(point), size);
        }
        made.keyHandle.resize(48);
        randombytes_buf(made.keyHandle.data(), made.keyHandle.size());
        _credentials[made.keyHandle] = std::move(c);
        return made;
    }

    std::mutex _mutex;
    std::map<std::string, Credential> _credentials;
};

} // namespace qv::test
