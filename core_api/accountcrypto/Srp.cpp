#include "core_api/accountcrypto/Srp.h"

#include <openssl/bn.h>

#include <memory>
#include <stdexcept>

namespace qvsync::srp {

namespace {

// RFC 5054 appendix A, the 2048-bit group; g = 2.
constexpr const char *kGroupHex = "AC6BDB41324A9A9BF166DE5E1389582FAF72B6651987EE07FC3192943DB56050"
                                  "A37329CBB4A099ED8193E0757767A13DD52312AB4B03310DCD7F48A9DA04FD50"
                                  "E8083969EDB767B0CF6095179A163AB3661A05FBD5FAAAE82918A9962F0B93B8"
                                  "55F97993EC975EEAA80D740ADBF4FF747359D041D5C33EA71D281E446B14773B"
                                  "CA97B43A23FB801676BD207A436C6481F1D2B9078717461A5B9D32E688F87748"
                                  "544523B524B0D57D5EA77A2775D2ECFA032CFBDBF52FB3786160279004E57AE6"
                                  "AF874E7303CE53299CCC041C7BC308D82A5698F3A8D0C38271AE35F8E9DBFBB6"
                                  "94B5C803D89F7AE435DE236D525F54759B65E372FCD68EF20FA7111F9E4AFF73";

struct BnFree {
    void operator()(BIGNUM *n) const { BN_clear_free(n); }
};
struct CtxFree {
    void operator()(BN_CTX *c) const { BN_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using Ctx = std::unique_ptr<BN_CTX, CtxFree>;

Bn fresh()
{
    Bn n(BN_new());
    if (!n) throw std::bad_alloc();
    return n;
}

Bn fromBytes(std::span<const uint8_t> bytes)
{
    Bn n(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
    if (!n) throw std::bad_alloc();
    return n;
}

Bytes padded(const BIGNUM *n)
{
    Bytes out(kNumberSize);
    if (BN_bn2binpad(n, out.data(), static_cast<int>(out.size())) < 0) throw std::runtime_error("SRP value too large");
    return out;
}

void check(int ok)
{
    if (!ok) throw std::runtime_error("SRP arithmetic failed");
}

struct Group {
    Bn N;
    Bn g;
    Bn k;          // H(N | PAD(g))
    Bytes hashXor; // H(N) xor H(g)
};

const Group &group()
{
    static const Group instance = [] {
        Group gr;
        BIGNUM *n = nullptr;
        check(BN_hex2bn(&n, kGroupHex));
        gr.N.reset(n);
        gr.g = fresh();
        check(BN_set_word(gr.g.get(), 2));
        const Bytes nBytes = padded(gr.N.get());
        const Bytes gBytes = padded(gr.g.get());
        Bytes joined = nBytes;
        joined.insert(joined.end(), gBytes.begin(), gBytes.end());
        gr.k = fromBytes(sha256(joined));
        const Bytes hn = sha256(nBytes);
        const uint8_t two = 2;
        const Bytes hg = sha256({&two, 1});
        gr.hashXor.resize(hn.size());
        for (size_t i = 0; i < hn.size(); ++i) gr.hashXor[i] = hn[i] ^ hg[i];
        return gr;
    }();
    return instance;
}

Bytes hashOf(std::initializer_list<std::span<const uint8_t>> parts)
{
    Bytes all;
    for (auto part : parts) all.insert(all.end(), part.begin(), part.end());
    Bytes digest = sha256(all);
    wipe(all);
    return digest;
}

Session sessionFrom(std::string_view identity, std::span<const uint8_t> salt, std::span<const uint8_t> a,
                    std::span<const uint8_t> b, const BIGNUM *s)
{
    Session out;
    Bytes sBytes = padded(s);
    out.key = sha256(sBytes);
    wipe(sBytes);
    const Bytes hi = sha256(asBytes(identity));
    out.clientProof = hashOf({group().hashXor, hi, salt, a, b, out.key});
    out.serverProof = hashOf({a, out.clientProof, out.key});
    return out;
}

// u = H(PAD(A) | PAD(B)); absent when it is zero.
Bn scrambler(std::span<const uint8_t> a, std::span<const uint8_t> b)
{
    Bn u = fromBytes(hashOf({a, b}));
    if (BN_is_zero(u.get())) return nullptr;
    return u;
}

} // namespace

Bytes groupPrime() { return padded(group().N.get()); }

bool validPublic(std::span<const uint8_t> value)
{
    if (value.size() != kNumberSize) return false;
    Ctx ctx(BN_CTX_new());
    Bn n = fromBytes(value);
    Bn r = fresh();
    check(BN_mod(r.get(), n.get(), group().N.get(), ctx.get()));
    return !BN_is_zero(r.get());
}

Bytes verifier(std::span<const uint8_t> x)
{
    Ctx ctx(BN_CTX_new());
    Bn xn = fromBytes(x);
    Bn v = fresh();
    check(BN_mod_exp(v.get(), group().g.get(), xn.get(), group().N.get(), ctx.get()));
    return padded(v.get());
}

Ephemeral clientEphemeral()
{
    Ctx ctx(BN_CTX_new());
    for (;;) {
        Ephemeral e;
        e.secret = randomBytes(32);
        Bn a = fromBytes(e.secret);
        Bn pub = fresh();
        check(BN_mod_exp(pub.get(), group().g.get(), a.get(), group().N.get(), ctx.get()));
        e.publicValue = padded(pub.get());
        if (validPublic(e.publicValue)) return e;
    }
}

Bytes serverPublic(std::span<const uint8_t> verifierBytes, std::span<const uint8_t> secret)
{
    const Group &gr = group();
    Ctx ctx(BN_CTX_new());
    Bn v = fromBytes(verifierBytes);
    Bn b = fromBytes(secret);
    Bn kv = fresh();
    Bn gb = fresh();
    Bn pub = fresh();
    check(BN_mod_mul(kv.get(), gr.k.get(), v.get(), gr.N.get(), ctx.get()));
    check(BN_mod_exp(gb.get(), gr.g.get(), b.get(), gr.N.get(), ctx.get()));
    check(BN_mod_add(pub.get(), kv.get(), gb.get(), gr.N.get(), ctx.get()));
    return padded(pub.get());
}

Ephemeral serverEphemeral(std::span<const uint8_t> verifierBytes)
{
    for (;;) {
        Ephemeral e;
        e.secret = randomBytes(32);
        e.publicValue = serverPublic(verifierBytes, e.secret);
        if (validPublic(e.publicValue)) return e;
    }
}

std::optional<Session> clientSession(std::string_view identity, std::span<const uint8_t> salt,
                                     std::span<const uint8_t> x, const Ephemeral &client,
                                     std::span<const uint8_t> serverB)
{
    if (!validPublic(serverB)) return std::nullopt;
    Bn u = scrambler(client.publicValue, serverB);
    if (!u) return std::nullopt;
    const Group &gr = group();
    Ctx ctx(BN_CTX_new());
    Bn xn = fromBytes(x);
    Bn a = fromBytes(client.secret);
    Bn b = fromBytes(serverB);
    Bn gx = fresh();
    Bn kgx = fresh();
    Bn base = fresh();
    Bn ux = fresh();
    Bn exponent = fresh();
    Bn s = fresh();
    // S = (B - k * g^x) ^ (a + u * x) mod N
    check(BN_mod_exp(gx.get(), gr.g.get(), xn.get(), gr.N.get(), ctx.get()));
    check(BN_mod_mul(kgx.get(), gr.k.get(), gx.get(), gr.N.get(), ctx.get()));
    check(BN_mod_sub(base.get(), b.get(), kgx.get(), gr.N.get(), ctx.get()));
    check(BN_mul(ux.get(), u.get(), xn.get(), ctx.get()));
    check(BN_add(exponent.get(), a.get(), ux.get()));
    check(BN_mod_exp(s.get(), base.get(), exponent.get(), gr.N.get(), ctx.get()));
    return sessionFrom(identity, salt, client.publicValue, serverB, s.get());
}

std::optional<Session> serverSession(std::string_view identity, std::span<const uint8_t> salt,
                                     std::span<const uint8_t> verifierBytes, std::span<const uint8_t> clientA,
                                     const Ephemeral &server)
{
    if (!validPublic(clientA)) return std::nullopt;
    Bn u = scrambler(clientA, server.publicValue);
    if (!u) return std::nullopt;
    const Group &gr = group();
    Ctx ctx(BN_CTX_new());
    Bn a = fromBytes(clientA);
    Bn v = fromBytes(verifierBytes);
    Bn b = fromBytes(server.secret);
    Bn vu = fresh();
    Bn base = fresh();
    Bn s = fresh();
    // S = (A * v^u) ^ b mod N
    check(BN_mod_exp(vu.get(), v.get(), u.get(), gr.N.get(), ctx.get()));
    check(BN_mod_mul(base.get(), a.get(), vu.get(), gr.N.get(), ctx.get()));
    check(BN_mod_exp(s.get(), base.get(), b.get(), gr.N.get(), ctx.get()));
    return sessionFrom(identity, salt, clientA, server.publicValue, s.get());
}

} // namespace qvsync::srp
