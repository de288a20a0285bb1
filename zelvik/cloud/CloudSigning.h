#pragma once

// The signatures cloud providers ask for: AWS Signature Version 4 (HMAC-SHA-256) and the RS256
// JSON Web Token of a Google service account, both through OpenSSL.

#include <ctime>
#include <string>
#include <vector>

namespace zelvik::cloud {

std::string sha256Hex(const std::string &data);
std::string base64Url(const std::string &data);

struct AwsRequest {
    std::string host;
    std::string path;
    std::string query; // as in the URL, percent-encoded
    std::string region;
    std::string service = "ec2";
};

// The headers of a GET signed with Signature Version 4 ("X-Amz-Date" and "Authorization").
std::vector<std::string> awsSignedHeaders(const AwsRequest &request, const std::string &accessKeyId,
                                          const std::string &secretAccessKey, std::time_t now);
// The canonical query string of Signature Version 4: parameters sorted by name, then value,
// names and values encoded the RFC 3986 way.
std::string awsCanonicalQuery(const std::string &query);

// A signed assertion for Google's token endpoint: RS256 over header and claims. Throws
// std::runtime_error when the key is not an RSA private key in PEM form.
std::string googleAssertion(const std::string &clientEmail, const std::string &privateKeyPem,
                            const std::string &audience, const std::string &scope, std::time_t now);

} // namespace zelvik::cloud
