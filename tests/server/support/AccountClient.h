#pragma once

#include "core_api/accountcrypto/AuthKdf.h"
#include "core_api/accountcrypto/Srp.h"
#include "server/service/Accounts.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <optional>
#include <regex>
#include <string>

namespace qvsync::test {

using nlohmann::json;

inline constexpr const char *kPassword = "correct horse battery staple";
inline constexpr const char *kSecretKey = "Q1-3K7M2P-9QRSTV-WXYZ01-23456A-BCDEFG";

inline json deviceJson(const std::string &token, const std::string &name)
{
    return {{"token", token}, {"name", name}, {"kind", 0}};
}

// What a client of the server does, as the core will: the two-secret derivation, SRP-6a and the
// keyset sealed before it leaves the device.
struct Client {
    const ServerProcess &server;

    std::string mailedCode(const std::string &email) const
    {
        const auto mails = server.get("/test/v1/outbox?to=" + email).json()["mails"];
        if (mails.empty()) return {};
        std::smatch m;
        const std::string body = mails.back()["body"];
        return std::regex_search(body, m, std::regex(R"(\b(\d{6})\b)")) ? m[1].str() : std::string();
    }

    json registration(const std::string &email, const std::string &code, const std::string &password,
                      const std::string &secretKey, const Bytes &keysetPlain) const
    {
        const Bytes salt = randomBytes(AuthKdf::kSaltSize);
        const KdfParams params = KdfParams::light();
        const TwoSecretKeys keys = AuthKdf::derive(password, secretKey, email, salt, params);
        Bytes sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + keysetPlain.size());
        randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
        crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES, keysetPlain.data(), keysetPlain.size(),
                              sealed.data(), keys.keysetKey.data());
        return {{"email", email},
                {"code", code},
                {"device", deviceJson("0123456789abcdef0123456789abcdef", "laptop")},
                {"auth",
                 {{"salt", toBase64(salt)},
                  {"verifier", toBase64(srp::verifier(keys.srpX))},
                  {"kdf", {{"alg", "argon2id13"}, {"ops", params.ops}, {"mem", params.memBytes}}}}},
                {"keys", {{"public_key", toBase64(randomBytes(32))}, {"sealed_keyset", toBase64(sealed)}}},
                {"vault", {{"id", "vault-" + toHex(randomBytes(8))}, {"wrapped_key", toBase64(randomBytes(72))}}}};
    }

    // Sign-up from the first code to the session; the session token.
    std::string signUp(const std::string &typed, const std::string &password = kPassword,
                       const std::string &secretKey = kSecretKey, const Bytes &keysetPlain = Bytes(64, 7)) const
    {
        // The derivation and SRP use the address as the server normalises it.
        const std::string email = Accounts::normalizeEmail(typed);
        const auto sent = server.post("/api/v1/signup/code", {{"email", email}});
        EXPECT_EQ(sent.status, 200) << sent.body;
        const std::string code = mailedCode(email);
        EXPECT_EQ(code.size(), 6u);
        EXPECT_EQ(server.post("/api/v1/signup/check", {{"email", email}, {"code", code}}).status, 200);
        const auto done = server.post("/api/v1/signup/register",
                                      registration(email, code, password, secretKey, keysetPlain));
        EXPECT_EQ(done.status, 200) << done.body;
        return done.json()["session"].value("token", "");
    }

    struct Started {
        srp::Ephemeral ephemeral;
        json answer;
    };
    Started start(const std::string &email) const
    {
        Started s{srp::clientEphemeral(), {}};
        const auto r = server.post("/api/v1/signin/start",
                                   {{"email", email}, {"a", toBase64(s.ephemeral.publicValue)}});
        EXPECT_EQ(r.status, 200) << r.body;
        s.answer = r.json();
        return s;
    }
    json finishBody(const Started &s, const std::string &email, const std::string &password,
                    const std::string &secretKey, std::optional<Bytes> *key = nullptr,
                    std::optional<srp::Session> *session = nullptr) const
    {
        const Bytes salt = *fromBase64(s.answer["salt"].get<std::string>());
        const KdfParams params{s.answer["kdf"]["ops"], s.answer["kdf"]["mem"]};
        const TwoSecretKeys keys = AuthKdf::derive(password, secretKey, email, salt, params);
        auto agreed = srp::clientSession(email, salt, keys.srpX, s.ephemeral,
                                         *fromBase64(s.answer["b"].get<std::string>()));
        EXPECT_TRUE(agreed);
        if (key) *key = keys.keysetKey;
        if (session) *session = agreed;
        return {{"challenge", s.answer["challenge"]},
                {"m1", toBase64(agreed->clientProof)},
                {"device", deviceJson("fedcba9876543210fedcba9876543210", "desktop")}};
    }
    // A fresh proof of the password and Secret Key on a challenge of `password/start`, as the
    // requests that change who can sign in carry it: {"challenge", "m1"}.
    json freshProof(const std::string &token, const std::string &email, const std::string &password = kPassword,
                    const std::string &secretKey = kSecretKey) const
    {
        Started s{srp::clientEphemeral(), {}};
        const auto r = server.post("/api/v1/password/start", {{"a", toBase64(s.ephemeral.publicValue)}}, token);
        EXPECT_EQ(r.status, 200) << r.body;
        s.answer = r.json();
        const json body = finishBody(s, email, password, secretKey);
        return {{"challenge", body["challenge"]}, {"m1", body["m1"]}};
    }
    Reply signIn(const std::string &email, const std::string &password = kPassword,
                 const std::string &secretKey = kSecretKey) const
    {
        return server.post("/api/v1/signin/finish", finishBody(start(email), email, password, secretKey));
    }
};

} // namespace qvsync::test
