#include "zelvik/transport/ssh/ForwardedAgent.h"

#include "zelvik/crypto/Sodium.h"
#include "zelvik/transport/WakePipe.h"
#include "zelvik/transport/ssh/AgentGate.h"
#include "zelvik/transport/ssh/Base64.h"
#include "zelvik/transport/ssh/KeyRounds.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <openssl/bio.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <atomic>
#include <cstddef>
#include <map>

namespace zelvik::ssh {

namespace {

// Message numbers of draft-miller-ssh-agent section 6.1.
constexpr uint8_t kFailure = 5;
constexpr uint8_t kRequestIdentities = 11;
constexpr uint8_t kIdentitiesAnswer = 12;
constexpr uint8_t kSignRequest = 13;
constexpr uint8_t kSignResponse = 14;
// A request larger than this is no agent request of a real client.
constexpr uint32_t kMaxMessage = 256 * 1024;
constexpr size_t kEd25519SecretSize = 64;
// Flags of a sign request (draft-miller-ssh-agent section 5.3).
constexpr uint32_t kRsaSha2_256 = 2;
constexpr uint32_t kRsaSha2_512 = 4;

std::atomic<uint64_t> g_nextSource{1};

void putAgentU32(std::string &out, uint32_t v)
{
    out += char(v >> 24);
    out += char(v >> 16);
    out += char(v >> 8);
    out += char(v);
}

void putAgentString(std::string &out, std::string_view s)
{
    putAgentU32(out, static_cast<uint32_t>(s.size()));
    out += s;
}

uint32_t getU32(std::string_view in, size_t at)
{
    return (uint32_t(uint8_t(in[at])) << 24) | (uint32_t(uint8_t(in[at + 1])) << 16) |
        (uint32_t(uint8_t(in[at + 2])) << 8) | uint32_t(uint8_t(in[at + 3]));
}

bool getString(std::string_view in, size_t &at, std::string_view &out)
{
    if (at + 4 > in.size()) return false;
    const uint32_t length = getU32(in, at);
    if (length > in.size() - at - 4) return false;
    out = in.substr(at + 4, length);
    at += 4 + length;
    return true;
}

// The 64-byte secret of an unencrypted "openssh-key-v1" Ed25519 key (OpenSSH's PROTOCOL.key).
std::optional<crypto::SecureBytes> ed25519Secret(std::string_view keyText)
{
    constexpr std::string_view begin = "-----BEGIN OPENSSH PRIVATE KEY-----";
    constexpr std::string_view end = "-----END OPENSSH PRIVATE KEY-----";
    const size_t from = keyText.find(begin);
    const size_t to = keyText.find(end);
    if (from == std::string_view::npos || to == std::string_view::npos || to < from) return std::nullopt;
    std::string base64;
    for (char c : keyText.substr(from + begin.size(), to - from - begin.size())) {
        if (c != '\n' && c != '\r' && c != ' ') base64 += c;
    }
    std::optional<std::string> blob = Base64::decode(base64);
    crypto::wipe(base64);
    if (!blob) return std::nullopt;
    std::optional<crypto::SecureBytes> secret;
    const std::string_view in(*blob);
    constexpr std::string_view magic("openssh-key-v1\0", 15);
    size_t at = magic.size();
    std::string_view cipher, kdf, options, publicKey, privateBlock;
    if (in.substr(0, magic.size()) == magic && getString(in, at, cipher) && cipher == "none" &&
        getString(in, at, kdf) && kdf == "none" && getString(in, at, options) && at + 4 <= in.size() &&
        getU32(in, at) == 1) {
        at += 4;
        if (getString(in, at, publicKey) && getString(in, at, privateBlock) && privateBlock.size() >= 8 &&
            getU32(privateBlock, 0) == getU32(privateBlock, 4)) {
            size_t p = 8;
            std::string_view type, pub, priv;
            if (getString(privateBlock, p, type) && type == "ssh-ed25519" && getString(privateBlock, p, pub) &&
                getString(privateBlock, p, priv) && priv.size() == kEd25519SecretSize) {
                secret.emplace(crypto::Sodium::asBytes(priv));
            }
        }
    }
    crypto::wipe(*blob);
    return secret;
}

// The key type a public key blob names (its first string).
std::string typeOf(std::string_view blob)
{
    size_t at = 0;
    std::string_view type;
    return getString(blob, at, type) ? std::string(type) : std::string();
}

// A PEM private key (PKCS#1, SEC 1 or PKCS#8, encrypted or not) as OpenSSL reads it.
std::shared_ptr<evp_pkey_st> openSslKey(const char *pem, const char *passphrase)
{
    BIO *bio = BIO_new_mem_buf(pem, -1);
    if (bio == nullptr) return nullptr;
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, const_cast<char *>(passphrase ? passphrase : ""));
    BIO_free(bio);
    if (key == nullptr) return nullptr;
    return std::shared_ptr<evp_pkey_st>(key, &EVP_PKEY_free);
}

std::optional<ForwardedAgent::Key> readKey(ForwardedAgentKey &item)
{
    // libssh would run every derivation round the stored key asks for.
    if (asksTooManyRounds(item.privateKey.view())) return std::nullopt;
    ssh_key key = nullptr;
    const char *passphrase = item.passphrase ? item.passphrase->c_str() : nullptr;
    if (ssh_pki_import_privkey_base64(item.privateKey.c_str(), passphrase, nullptr, nullptr, &key) != SSH_OK) {
        return std::nullopt;
    }
    std::optional<ForwardedAgent::Key> out;
    char *publicBase64 = nullptr;
    char *plain = nullptr;
    if (ssh_pki_export_pubkey_base64(key, &publicBase64) == SSH_OK) {
        if (auto blob = Base64::decode(publicBase64)) {
            ForwardedAgent::Key read{item.label.empty() ? "Key" : item.label, *blob, typeOf(*blob), {}, nullptr};
            if (read.type == "ssh-ed25519") {
                // Exported without its passphrase, only into memory, in OpenSSH's format.
                if (ssh_pki_export_privkey_base64(key, nullptr, nullptr, nullptr, &plain) == SSH_OK) {
                    if (auto secret = ed25519Secret(plain)) {
                        read.secret = std::move(*secret);
                        out = std::move(read);
                    }
                }
            } else if (read.type == "ssh-rsa" || read.type.starts_with("ecdsa-sha2-nistp")) {
                // libssh 0.10 cannot hand these over; OpenSSL reads them when they are PEM.
                read.pkey = openSslKey(item.privateKey.c_str(), passphrase);
                if (read.pkey) out = std::move(read);
            }
        }
    }
    if (plain) {
        for (char *c = plain; *c; ++c) *c = 0;
        ssh_string_free_char(plain);
    }
    if (publicBase64) ssh_string_free_char(publicBase64);
    ssh_key_free(key);
    return out;
}

// An unsigned big-endian number as an SSH mpint (RFC 4251 section 5).
void putMpint(std::string &out, const BIGNUM *number)
{
    std::string bytes(static_cast<size_t>(BN_num_bytes(number)), '\0');
    BN_bn2bin(number, reinterpret_cast<unsigned char *>(bytes.data()));
    if (!bytes.empty() && (static_cast<unsigned char>(bytes[0]) & 0x80)) bytes.insert(bytes.begin(), '\0');
    putAgentString(out, bytes);
}

std::optional<std::string> openSslSignature(EVP_PKEY *key, const EVP_MD *digest, std::string_view data)
{
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    if (context == nullptr) return std::nullopt;
    std::optional<std::string> signature;
    size_t length = 0;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.data());
    if (EVP_DigestSignInit(context, nullptr, digest, nullptr, key) == 1 &&
        EVP_DigestSign(context, nullptr, &length, bytes, data.size()) == 1) {
        std::string out(length, '\0');
        if (EVP_DigestSign(context, reinterpret_cast<unsigned char *>(out.data()), &length, bytes, data.size()) == 1) {
            out.resize(length);
            signature = std::move(out);
        }
    }
    EVP_MD_CTX_free(context);
    return signature;
}

// What a signature is for, in a line: a sign-in to a server (RFC 4252 section 7) or an SSHSIG
// signature (OpenSSH's PROTOCOL.sshsig) in a namespace such as "git".
std::string describe(std::string_view data)
{
    size_t at = 0;
    std::string_view sessionId, user, service, method;
    if (getString(data, at, sessionId) && at < data.size() && uint8_t(data[at]) == 50) {
        ++at;
        if (getString(data, at, user) && getString(data, at, service) && getString(data, at, method) &&
            method == "publickey") {
            std::string clean;
            for (char c : user) {
                if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f && clean.size() < 64) clean += c;
            }
            return "Sign-in as " + clean + " to another server";
        }
    }
    if (data.substr(0, 6) == "SSHSIG") {
        at = 6;
        std::string_view ns;
        if (getString(data, at, ns)) {
            std::string clean;
            for (char c : ns) {
                if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f && clean.size() < 64) clean += c;
            }
            return "Signature in the namespace " + clean;
        }
    }
    return "Signature of " + std::to_string(data.size()) + " bytes";
}

} // namespace

// One channel the server opened for a program that wants the agent.
struct ForwardedAgent::Channel {
    ssh_channel channel = nullptr;
    uint64_t number = 0;
    std::string in;  // bytes of requests not yet handled
    std::string out; // bytes of answers not yet sent
    // A signature that waits for the user; later requests wait behind it.
    bool waiting = false;
    const Key *waitingKey = nullptr;
    std::string waitingData;
    uint32_t waitingFlags = 0;
};

// Answers that arrive from the user, from any thread, for the session's thread to send.
struct ForwardedAgent::Answers {
    std::mutex mutex;
    std::map<uint64_t, bool> ready;       // the user's answers, by channel number
    transport::WakePipe *waker = nullptr; // cleared when the agent goes
};

ForwardedAgent::ForwardedAgent(AgentForwardConfig &config, ssh_session session, transport::WakePipe &waker)
    : _session(session), _waker(waker), _confirm(config.confirm), _title(config.title),
      _sourceId(g_nextSource.fetch_add(1)), _answers(std::make_shared<Answers>()),
      _callbacks(std::make_unique<ssh_callbacks_struct>())
{
    for (ForwardedAgentKey &item : config.keys) {
        if (auto key = readKey(item)) _keys.push_back(std::move(*key));
        item.privateKey.wipe();
        if (item.passphrase) item.passphrase->wipe();
    }
    _answers->waker = &_waker;
    *_callbacks = {};
    ssh_callbacks_init(_callbacks.get());
    _callbacks->userdata = this;
    _callbacks->channel_open_request_auth_agent_function = &ForwardedAgent::onChannelOpen;
    ssh_set_callbacks(_session, _callbacks.get());
}

ForwardedAgent::~ForwardedAgent()
{
    {
        std::lock_guard lock(_answers->mutex);
        _answers->waker = nullptr;
    }
    // libssh keeps the pointer it is given, so the empty set outlives every session.
    static ssh_callbacks_struct none = [] {
        ssh_callbacks_struct empty{};
        ssh_callbacks_init(&empty);
        return empty;
    }();
    ssh_set_callbacks(_session, &none);
    for (auto &channel : _channels) {
        if (ssh_is_connected(_session) && !ssh_channel_is_closed(channel->channel)) ssh_channel_close(channel->channel);
        ssh_channel_free(channel->channel);
    }
}

ssh_channel ForwardedAgent::onChannelOpen(ssh_session session, void *self)
{
    auto *agent = static_cast<ForwardedAgent *>(self);
    ssh_channel channel = ssh_channel_new(session);
    if (channel == nullptr) return nullptr;
    auto entry = std::make_unique<Channel>();
    entry->channel = channel;
    static std::atomic<uint64_t> numbers{1};
    entry->number = numbers.fetch_add(1);
    agent->_channels.push_back(std::move(entry));
    return channel;
}

bool ForwardedAgent::step()
{
    bool worked = false;
    std::map<uint64_t, bool> ready;
    {
        std::lock_guard lock(_answers->mutex);
        ready.swap(_answers->ready);
    }
    char buffer[16 * 1024];
    // By index: libssh reads the session's packets inside the calls below, and a channel the
    // server opens meanwhile is added to `_channels` (onChannelOpen), which may move its entries.
    for (size_t i = 0; i < _channels.size();) {
        Channel &c = *_channels[i];
        if (auto answer = ready.find(c.number); answer != ready.end() && c.waiting) {
            // Locked meanwhile: refused all the same.
            const AgentGate *gate = AgentGate::installed();
            const bool allow = answer->second && gate && !gate->locked();
            putAgentString(c.out,
                           allow ? sign(*c.waitingKey, c.waitingData, c.waitingFlags) : std::string(1, char(kFailure)));
            crypto::wipe(c.waitingData);
            c.waiting = false;
            c.waitingKey = nullptr;
            worked = true;
        }
        while (true) {
            const int n = ssh_channel_read_nonblocking(c.channel, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            c.in.append(buffer, static_cast<size_t>(n));
            worked = true;
        }
        // Requests are answered in order, one at a time (draft-miller-ssh-agent section 3).
        while (!c.waiting && c.in.size() >= 4) {
            const uint32_t length = getU32(c.in, 0);
            if (length == 0 || length > kMaxMessage) {
                c.in.clear();
                ssh_channel_close(c.channel);
                break;
            }
            if (c.in.size() < 4 + size_t(length)) break;
            const std::string request = c.in.substr(4, length);
            c.in.erase(0, 4 + size_t(length));
            bool pending = false;
            const std::string reply = handle(c, request, pending);
            if (pending) c.waiting = true;
            else putAgentString(c.out, reply);
            worked = true;
        }
        if (!c.out.empty()) {
            const uint32_t room = ssh_channel_window_size(c.channel);
            const size_t size = std::min<size_t>(room, c.out.size());
            if (size > 0) {
                ssh_set_blocking(_session, 0);
                const int n = ssh_channel_write(c.channel, c.out.data(), static_cast<uint32_t>(size));
                ssh_set_blocking(_session, 1);
                if (n > 0) {
                    c.out.erase(0, static_cast<size_t>(n));
                    worked = true;
                }
            }
        }
        if (ssh_channel_is_eof(c.channel) || ssh_channel_is_closed(c.channel)) {
            if (!ssh_channel_is_closed(c.channel)) ssh_channel_close(c.channel);
            ssh_channel_free(c.channel);
            _channels.erase(_channels.begin() + std::ptrdiff_t(i));
            worked = true;
            continue;
        }
        ++i;
    }
    return worked;
}

std::string ForwardedAgent::handle(Channel &channel, const std::string &request, bool &pending)
{
    const std::string failure(1, char(kFailure));
    AgentGate *gate = AgentGate::installed();
    if (gate == nullptr || gate->locked()) return failure;
    const auto type = uint8_t(request[0]);
    if (type == kRequestIdentities) {
        std::string reply(1, char(kIdentitiesAnswer));
        putAgentU32(reply, static_cast<uint32_t>(_keys.size()));
        for (const Key &key : _keys) {
            putAgentString(reply, key.blob);
            putAgentString(reply, key.label);
        }
        return reply;
    }
    if (type != kSignRequest) return failure; // this agent is read-only for the server
    size_t at = 1;
    std::string_view blob, data;
    if (!getString(request, at, blob) || !getString(request, at, data)) return failure;
    const uint32_t flags = at + 4 <= request.size() ? getU32(request, at) : 0;
    const Key *key = nullptr;
    for (const Key &candidate : _keys) {
        if (candidate.blob == blob) key = &candidate;
    }
    if (key == nullptr) return failure;
    const AgentUse use{_sourceId, _title, key->label, describe(data)};
    if (!_confirm) {
        gate->report(use);
        return sign(*key, std::string(data), flags);
    }
    // Signed on this thread once the user allows it (step() picks the answer up).
    pending = true;
    channel.waitingKey = key;
    channel.waitingData = std::string(data);
    channel.waitingFlags = flags;
    gate->ask(use, [answers = _answers, number = channel.number](bool allow) {
        std::lock_guard lock(answers->mutex);
        if (answers->waker == nullptr) return;
        answers->ready[number] = allow;
        answers->waker->signal();
    });
    return {};
}

std::string ForwardedAgent::sign(const Key &key, const std::string &data, uint32_t flags) const
{
    std::string algorithm = key.type;
    std::optional<std::string> signature;
    if (key.type == "ssh-ed25519") {
        const auto bytes = crypto::Sodium::signEd25519(crypto::Sodium::asBytes(data), key.secret);
        signature = std::string(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    } else if (key.type == "ssh-rsa") {
        // SHA-1 signatures ("ssh-rsa") are refused: clients of the last years ask for SHA-2.
        const EVP_MD *digest = nullptr;
        if (flags & kRsaSha2_512) {
            algorithm = "rsa-sha2-512";
            digest = EVP_sha512();
        } else if (flags & kRsaSha2_256) {
            algorithm = "rsa-sha2-256";
            digest = EVP_sha256();
        }
        if (digest) signature = openSslSignature(key.pkey.get(), digest, data);
    } else {
        const EVP_MD *digest = key.type.ends_with("256") ? EVP_sha256()
            : key.type.ends_with("384")                  ? EVP_sha384()
                                                         : EVP_sha512();
        if (auto der = openSslSignature(key.pkey.get(), digest, data)) {
            const auto *p = reinterpret_cast<const unsigned char *>(der->data());
            if (ECDSA_SIG *parsed = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(der->size()))) {
                const BIGNUM *r = nullptr;
                const BIGNUM *s = nullptr;
                ECDSA_SIG_get0(parsed, &r, &s);
                std::string pair;
                putMpint(pair, r);
                putMpint(pair, s);
                signature = std::move(pair);
                ECDSA_SIG_free(parsed);
            }
        }
    }
    if (!signature) return std::string(1, char(kFailure));
    std::string blob;
    putAgentString(blob, algorithm);
    putAgentString(blob, *signature);
    std::string reply(1, char(kSignResponse));
    putAgentString(reply, blob);
    return reply;
}

} // namespace zelvik::ssh
