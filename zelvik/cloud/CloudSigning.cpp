#include "zelvik/cloud/CloudSigning.h"

#include "zelvik/cloud/CloudHttp.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/sha.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace zelvik::cloud {

namespace {

std::string hex(const unsigned char *data, size_t size)
{
    static const char *digits = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

std::string hmac(const std::string &key, const std::string &data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char *>(data.data()), data.size(),
         out, &size);
    return std::string(reinterpret_cast<const char *>(out), size);
}

std::string amzDate(std::time_t now, bool withTime)
{
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, withTime ? "%Y%m%dT%H%M%SZ" : "%Y%m%d", &utc);
    return text;
}

} // namespace

std::string sha256Hex(const std::string &data)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(data.data()), data.size(), digest);
    return hex(digest, sizeof digest);
}

std::string base64Url(const std::string &data)
{
    static const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        const unsigned v = (unsigned char)data[i] << 16 | (unsigned char)data[i + 1] << 8 | (unsigned char)data[i + 2];
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += alphabet[v & 63];
    }
    if (data.size() - i == 1) {
        const unsigned v = (unsigned char)data[i] << 16;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
    } else if (data.size() - i == 2) {
        const unsigned v = (unsigned char)data[i] << 16 | (unsigned char)data[i + 1] << 8;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
    }
    return out;
}

std::string awsCanonicalQuery(const std::string &query)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t start = 0;
    while (start <= query.size() && !query.empty()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string part = query.substr(start, end - start);
        if (!part.empty()) {
            const size_t eq = part.find('=');
            const std::string name = percentDecode(part.substr(0, eq));
            const std::string value = eq == std::string::npos ? std::string() : percentDecode(part.substr(eq + 1));
            pairs.emplace_back(percentEncode(name), percentEncode(value));
        }
        start = end + 1;
    }
    std::sort(pairs.begin(), pairs.end());
    std::string out;
    for (const auto &[name, value] : pairs) {
        if (!out.empty()) out += '&';
        out += name + "=" + value;
    }
    return out;
}

std::vector<std::string> awsSignedHeaders(const AwsRequest &request, const std::string &accessKeyId,
                                          const std::string &secretAccessKey, std::time_t now)
{
    const std::string date = amzDate(now, false);
    const std::string stamp = amzDate(now, true);
    const std::string canonical = "GET\n" + request.path + "\n" + awsCanonicalQuery(request.query) + "\n" +
        "host:" + request.host + "\n" + "x-amz-date:" + stamp + "\n\n" + "host;x-amz-date\n" + sha256Hex("");
    const std::string scope = date + "/" + request.region + "/" + request.service + "/aws4_request";
    const std::string toSign = "AWS4-HMAC-SHA256\n" + stamp + "\n" + scope + "\n" + sha256Hex(canonical);
    const std::string kDate = hmac("AWS4" + secretAccessKey, date);
    const std::string kRegion = hmac(kDate, request.region);
    const std::string kService = hmac(kRegion, request.service);
    const std::string kSigning = hmac(kService, "aws4_request");
    const std::string signature = hmac(kSigning, toSign);
    return {"X-Amz-Date: " + stamp,
            "Authorization: AWS4-HMAC-SHA256 Credential=" + accessKeyId + "/" + scope +
                ", SignedHeaders=host;x-amz-date, Signature=" +
                hex(reinterpret_cast<const unsigned char *>(signature.data()), signature.size())};
}

std::string googleAssertion(const std::string &clientEmail, const std::string &privateKeyPem,
                            const std::string &audience, const std::string &scope, std::time_t now)
{
    const std::string header = base64Url(R"({"alg":"RS256","typ":"JWT"})");
    const nlohmann::json claims = {{"iss", clientEmail},
                                   {"scope", scope},
                                   {"aud", audience},
                                   {"iat", static_cast<long long>(now)},
                                   {"exp", static_cast<long long>(now) + 3600}};
    const std::string signingInput = header + "." + base64Url(claims.dump());
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(privateKeyPem.data(), int(privateKeyPem.size())),
                                                  BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
    if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA)
        throw std::runtime_error("the service account key holds no RSA private key");
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    size_t size = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &size, reinterpret_cast<const unsigned char *>(signingInput.data()),
                       signingInput.size()) != 1)
        throw std::runtime_error("the service account key cannot sign");
    std::string signature(size, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &size,
                       reinterpret_cast<const unsigned char *>(signingInput.data()), signingInput.size()) != 1)
        throw std::runtime_error("the service account key cannot sign");
    signature.resize(size);
    return signingInput + "." + base64Url(signature);
}

} // namespace zelvik::cloud
