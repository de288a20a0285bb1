#include "zelvik/vault/SecretFields.h"

#include "zelvik/vault/SecretReference.h"

#include <array>
#include <nlohmann/json.hpp>

namespace zelvik::vault {

namespace {

constexpr std::array<std::string_view, 1> kIdentity = {"password"};
constexpr std::array<std::string_view, 2> kSshKey = {"private_key", "passphrase"};
constexpr std::array<std::string_view, 1> kHost = {"sv_root_password"};
constexpr std::array<std::string_view, 1> kGroup = {"sv_cloud.token"};

// Walks to the object that holds the last step of the path; null when a step is missing.
template<typename JsonT> JsonT *parentOf(JsonT &object, std::string_view path, std::string_view &last)
{
    JsonT *at = &object;
    size_t start = 0;
    for (;;) {
        if (!at->is_object()) return nullptr;
        const size_t dot = path.find('.', start);
        if (dot == std::string_view::npos) {
            last = path.substr(start);
            return at;
        }
        const auto it = at->find(std::string(path.substr(start, dot - start)));
        if (it == at->end()) return nullptr;
        at = &*it;
        start = dot + 1;
    }
}

} // namespace

std::span<const std::string_view> SecretFields::pathsOf(std::string_view recordType)
{
    if (recordType == "identity") return kIdentity;
    if (recordType == "ssh_key") return kSshKey;
    if (recordType == "host") return kHost;
    if (recordType == "group") return kGroup;
    return {};
}

std::optional<std::string> SecretFields::textAt(const Json &object, std::string_view path)
{
    std::string_view last;
    const Json *parent = parentOf(object, path, last);
    if (!parent) return std::nullopt;
    const auto it = parent->find(std::string(last));
    if (it == parent->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

void SecretFields::referTo(Json &content, std::string_view entityId, std::string_view recordType)
{
    for (const std::string_view path : pathsOf(recordType)) {
        std::string_view last;
        Json *parent = parentOf(content, path, last);
        if (!parent) continue;
        const auto it = parent->find(std::string(last));
        if (it == parent->end() || !it->is_string()) continue;
        const auto &text = it->get_ref<const std::string &>();
        if (!text.empty() && !SecretReference::isReference(text)) {
            crypto::wipe(it->get_ref<std::string &>());
            *it = SecretReference::forField(entityId, path);
        }
    }
}

void SecretFields::referToLocal(Json &copy, std::string_view entityId)
{
    if (!copy.is_object()) return;
    for (auto it = copy.begin(); it != copy.end(); ++it) {
        if (!it->is_string()) continue;
        const auto &text = it->get_ref<const std::string &>();
        if (!text.empty() && !SecretReference::isReference(text)) {
            crypto::wipe(it->get_ref<std::string &>());
            *it = SecretReference::forField(entityId, std::string(SecretReference::kLocalPrefix) + it.key());
        }
    }
}

namespace {

std::optional<std::string> resolveText(SecretFields::Json &value, const SecretFields::Resolver &resolve)
{
    if (!value.is_string()) return std::nullopt;
    const auto &text = value.get_ref<const std::string &>();
    if (!SecretReference::isReference(text)) return std::nullopt;
    const std::optional<crypto::SecureBytes> secret = resolve(text);
    if (!secret) return text;
    // The content becomes JSON text to seal; its texts are wiped once it is sealed.
    value = std::string(secret->text());
    return std::nullopt;
}

} // namespace

std::optional<std::string> SecretFields::resolveSecrets(Json &content, std::string_view recordType,
                                                        const Resolver &resolve)
{
    for (const std::string_view path : pathsOf(recordType)) {
        std::string_view last;
        Json *parent = parentOf(content, path, last);
        if (!parent) continue;
        const auto it = parent->find(std::string(last));
        if (it == parent->end()) continue;
        if (auto missing = resolveText(*it, resolve)) return missing;
    }
    return std::nullopt;
}

std::optional<std::string> SecretFields::resolveLocal(Json &copy, const Resolver &resolve)
{
    if (!copy.is_object()) return std::nullopt;
    for (auto &value : copy) {
        if (auto missing = resolveText(value, resolve)) return missing;
    }
    return std::nullopt;
}

void SecretFields::wipeTexts(Json &value)
{
    if (value.is_string()) {
        crypto::wipe(value.get_ref<std::string &>());
    } else if (value.is_structured()) {
        for (auto &child : value) wipeTexts(child);
    }
}

bool SecretFields::mayHoldSecrets(std::string_view recordType, std::string_view text)
{
    if (pathsOf(recordType).empty()) return false;
    // A key may be written with escapes; such rare texts are parsed to be sure.
    if (text.find("\\u") != std::string_view::npos) return true;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    for (const std::string_view path : pathsOf(recordType)) {
        const std::string_view head = path.substr(0, path.find('.'));
        std::string quoted;
        quoted.reserve(head.size() + 2);
        quoted.append("\"").append(head).append("\"");
        for (size_t at = text.find(quoted); at != std::string_view::npos; at = text.find(quoted, at + 1)) {
            // Only a text (or, for nested paths, an object) after the key can hold a secret;
            // most entities carry null there.
            size_t i = at + quoted.size();
            while (i < text.size() && blank(text[i])) ++i;
            if (i >= text.size() || text[i] != ':') continue; // the name appeared as a value, not as a key
            ++i;
            while (i < text.size() && blank(text[i])) ++i;
            if (i < text.size() && (text[i] == '"' || text[i] == '{')) return true;
        }
    }
    return false;
}

} // namespace zelvik::vault
