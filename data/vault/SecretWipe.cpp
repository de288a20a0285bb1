#include "data/vault/SecretWipe.h"

#include <nlohmann/json.hpp>

#include <cstring>

namespace vault {

void SecretWipe::wipe(std::string &text)
{
    // The whole capacity: an erased or shortened text keeps its old bytes behind the end.
    if (text.capacity() > 0) explicit_bzero(text.data(), text.capacity());
    text.clear();
}

void SecretWipe::wipe(QString &text)
{
    // A shared or static text (a literal) is not ours to overwrite.
    if (text.isDetached() && text.capacity() > 0)
        explicit_bzero(text.data(), std::size_t(text.capacity()) * sizeof(QChar));
    text.clear();
}

void SecretWipe::wipe(std::optional<QString> &text)
{
    if (text) wipe(*text);
}

void SecretWipe::wipe(Json &json)
{
    if (json.is_string()) {
        wipe(json.get_ref<std::string &>());
    } else if (json.is_object()) {
        for (auto &[key, value] : json.get_ref<Json::object_t &>()) wipe(value);
    } else if (json.is_array()) {
        for (Json &value : json.get_ref<Json::array_t &>()) wipe(value);
    }
    json = nullptr;
}

} // namespace vault
