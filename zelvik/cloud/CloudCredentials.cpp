#include "zelvik/cloud/CloudCredentials.h"

#include "zelvik/cloud/CloudHosts.h"
#include "zelvik/cloud/CloudHttp.h"
#include "zelvik/cloud/CloudSigning.h"
#include "zelvik/secretuse/SecretArgs.h"
#include "zelvik/vault/SecretReference.h"
#include "zelvik/vault/SecretsModule.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <mutex>
#include <regex>

namespace zelvik::cloud {

namespace {

std::string trim(const std::string &text)
{
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return {};
    const size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

bool onlyToken(const std::string &provider)
{
    const auto &form = formOf(provider);
    return form.size() == 1 && form[0].name == "token";
}

// An OAuth token fetched for a credential, kept until a minute before it expires. Keyed by a
// hash of the credential, so that no secret is a key of the map.
struct CachedToken {
    std::string token;
    std::chrono::steady_clock::time_point until;
};
std::mutex tokenMutex;
std::map<std::string, CachedToken> tokens;

std::string fetchToken(const std::string &cacheKey, const std::string &url, const std::string &form)
{
    {
        std::lock_guard lock(tokenMutex);
        const auto it = tokens.find(cacheKey);
        if (it != tokens.end() && it->second.until > std::chrono::steady_clock::now()) return it->second.token;
    }
    HttpAnswer answer;
    try {
        answer = httpsRequest("POST", url,
                              {"Content-Type: application/x-www-form-urlencoded", "Accept: application/json"}, form);
    } catch (const CloudUnreachable &) {
        throw CloudFailure("network");
    }
    // An OAuth error answer ("invalid_client", "invalid_grant") is a credential the service refused.
    if (answer.status == 400) throw CloudFailure("badToken");
    if (answer.status != 200) throw CloudFailure(kindOfStatus(answer.status));
    const nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
    if (!body.is_object() || !body.contains("access_token") || !body["access_token"].is_string())
        throw CloudFailure("server");
    const std::string token = body["access_token"].get<std::string>();
    long long seconds = 3600;
    if (body.contains("expires_in")) {
        if (body["expires_in"].is_number_integer()) seconds = body["expires_in"].get<long long>();
        else if (body["expires_in"].is_string()) seconds = std::atoll(body["expires_in"].get<std::string>().c_str());
    }
    std::lock_guard lock(tokenMutex);
    tokens[cacheKey] = {token, std::chrono::steady_clock::now() + std::chrono::seconds(std::max(0LL, seconds - 60))};
    return token;
}

std::string field(const std::map<std::string, std::string> &fields, const std::string &name)
{
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : trim(it->second);
}

// The project of a service-account key, when the key is one and names a usable project id.
std::string projectOfKey(const std::string &keyJson)
{
    const nlohmann::json key = nlohmann::json::parse(keyJson, nullptr, false);
    if (!key.is_object() || key.value("type", nlohmann::json()) != "service_account") return {};
    if (!key.contains("project_id") || !key["project_id"].is_string()) return {};
    const std::string project = trim(key["project_id"].get<std::string>());
    static const std::regex pattern("^([a-z0-9.-]+:)?[a-z][a-z0-9-]{4,28}[a-z0-9]$");
    return std::regex_match(project, pattern) ? project : std::string();
}

} // namespace

const std::vector<FormField> &formOf(const std::string &provider)
{
    static const std::vector<FormField> token{{"token", true}};
    static const std::vector<FormField> aws{{"accessKeyId", false}, {"secretAccessKey", true}, {"regions", false}};
    static const std::vector<FormField> azure{{"tenant", false}, {"clientId", false}, {"clientSecret", true}};
    static const std::vector<FormField> google{{"key", true}};
    static const std::vector<FormField> none;
    if (provider == "aws") return aws;
    if (provider == "azure") return azure;
    if (provider == "google") return google;
    if (provider == "digitalocean" || provider == "hetzner" || provider == "linode" || provider == "vultr" ||
        provider == "scaleway")
        return token;
    return none;
}

std::map<std::string, std::string> credentialFields(const std::string &provider, std::string credential)
{
    std::string text;
    try {
        transport::SecretText secret = secretuse::takeSecret(credential);
        text = std::string(secret.view());
    } catch (const std::exception &) {
        throw CloudFailure("badToken");
    }
    std::map<std::string, std::string> fields;
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_object()) {
        for (auto it = json.begin(); it != json.end(); ++it)
            if (it.value().is_string()) fields[it.key()] = it.value().get<std::string>();
    } else if (onlyToken(provider)) {
        fields["token"] = text;
    }
    std::fill(text.begin(), text.end(), '\0');
    return fields;
}

std::vector<wire::CloudPublicField> publicFields(const std::string &provider, const std::string &credential)
{
    std::vector<wire::CloudPublicField> out;
    std::map<std::string, std::string> fields;
    try {
        fields = credentialFields(provider, credential);
    } catch (const CloudFailure &) {
        return out;
    }
    for (const FormField &f : formOf(provider)) {
        const std::string value = field(fields, f.name);
        if (!f.secret && !value.empty()) out.push_back({f.name, value});
    }
    if (provider == "google") {
        if (const std::string project = projectOfKey(fields["key"]); !project.empty())
            out.push_back({"project", project});
    }
    return out;
}

std::string storedCredential(const std::string &provider, const std::vector<wire::CloudPublicField> &given,
                             const std::string &previous)
{
    std::map<std::string, std::string> before;
    try {
        before = credentialFields(provider, previous);
    } catch (const CloudFailure &) { }
    std::map<std::string, std::string> typed;
    for (const wire::CloudPublicField &f : given) typed[f.name] = f.value;
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    std::string token;
    for (const FormField &f : formOf(provider)) {
        std::string value = trim(typed[f.name]);
        if (value.empty() && (f.secret || onlyToken(provider))) value = trim(before[f.name]);
        if (value.empty()) continue;
        if (onlyToken(provider)) token = value;
        else object[f.name] = value;
    }
    const std::string text = onlyToken(provider) ? token : object.dump();
    if (text.empty()) throw std::runtime_error("the credential is empty");
    return vault::SecretsModule::shared().secretStore(text);
}

std::string kindOfStatus(int status)
{
    if (status == 401) return "badToken";
    if (status == 403) return "noPermission";
    if (status == 429) return "rateLimited";
    return "server";
}

std::vector<std::string> authorizationFor(const std::string &provider, const std::map<std::string, std::string> &fields,
                                          const std::string &host, const std::string &path, const std::string &query)
{
    if (provider == "scaleway") {
        const std::string token = field(fields, "token");
        if (token.empty()) throw CloudFailure("badToken");
        return {"X-Auth-Token: " + token};
    }
    if (onlyToken(provider)) {
        const std::string token = field(fields, "token");
        if (token.empty()) throw CloudFailure("badToken");
        return {"Authorization: Bearer " + token};
    }
    if (provider == "aws") {
        const std::string id = field(fields, "accessKeyId");
        const std::string secret = field(fields, "secretAccessKey");
        const auto region = awsRegionOf(CloudSettings::apiHost("aws"), host);
        if (id.empty() || secret.empty()) throw CloudFailure("badToken");
        if (!region) throw CloudFailure("server");
        return awsSignedHeaders({host, path, query, *region, "ec2"}, id, secret, std::time(nullptr));
    }
    if (provider == "azure") {
        const std::string tenant = field(fields, "tenant");
        const std::string client = field(fields, "clientId");
        const std::string secret = field(fields, "clientSecret");
        static const std::regex tenantPattern("^[A-Za-z0-9.-]{1,100}$");
        if (tenant.empty() || client.empty() || secret.empty() || !std::regex_match(tenant, tenantPattern))
            throw CloudFailure("badToken");
        const std::string url = "https://" + CloudSettings::azureLoginHost() + "/" + tenant + "/oauth2/v2.0/token";
        const std::string form = "grant_type=client_credentials&client_id=" + percentEncode(client) +
            "&client_secret=" + percentEncode(secret) +
            "&scope=" + percentEncode("https://" + CloudSettings::apiHost("azure") + "/.default");
        return {"Authorization: Bearer " +
                fetchToken(sha256Hex("azure\n" + tenant + "\n" + client + "\n" + secret), url, form)};
    }
    if (provider == "google") {
        const std::string keyText = field(fields, "key");
        const nlohmann::json key = nlohmann::json::parse(keyText, nullptr, false);
        if (!key.is_object() || key.value("type", nlohmann::json()) != "service_account" ||
            !key.value("client_email", nlohmann::json()).is_string() ||
            !key.value("private_key", nlohmann::json()).is_string())
            throw CloudFailure("badToken");
        // The token goes to the configured token host, whatever "token_uri" the key names.
        const std::string audience = "https://" + CloudSettings::googleTokenHost() + "/token";
        std::string assertion;
        try {
            assertion = googleAssertion(key["client_email"].get<std::string>(), key["private_key"].get<std::string>(),
                                        audience, "https://www.googleapis.com/auth/compute.readonly",
                                        std::time(nullptr));
        } catch (const std::exception &) {
            throw CloudFailure("badToken");
        }
        const std::string form = "grant_type=" + percentEncode("urn:ietf:params:oauth:grant-type:jwt-bearer") +
            "&assertion=" + assertion;
        return {"Authorization: Bearer " + fetchToken(sha256Hex("google\n" + keyText), audience, form)};
    }
    throw CloudFailure("server");
}

} // namespace zelvik::cloud
