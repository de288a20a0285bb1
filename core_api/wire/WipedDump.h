#pragma once

// The text of a JSON value that may hold secrets, made without leaving copies behind: json::dump
// grows its text by reallocation, and each block it outgrows is freed with a prefix of the text
// in it; the serializer keeps the last piece of each string it escaped. Here every outgrown block
// and the serializer itself are wiped. For nlohmann::json and ordered_json alike; the includer
// includes <nlohmann/json.hpp>.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace wire {

namespace detail {

class WipingTextOutput final : public nlohmann::detail::output_adapter_protocol<char> {
public:
    explicit WipingTextOutput(std::string &text) : _text(text) { }
    void write_character(char c) override
    {
        roomFor(1);
        _text.push_back(c);
    }
    void write_characters(const char *s, std::size_t length) override
    {
        roomFor(length);
        _text.append(s, length);
    }

private:
    void roomFor(std::size_t length)
    {
        if (_text.size() + length <= _text.capacity()) return;
        std::string grown;
        grown.reserve(std::max(_text.capacity() * 2, _text.size() + length));
        grown.append(_text);
        _text.swap(grown);
        explicit_bzero(grown.data(), grown.capacity());
    }

    std::string &_text;
};

} // namespace detail

template<class Json> std::string wipedDump(const Json &json)
{
    using Serializer = nlohmann::detail::serializer<Json>;
    std::string text;
    text.reserve(512);
    alignas(Serializer) unsigned char storage[sizeof(Serializer)];
    auto *serializer = new (storage) Serializer(std::make_shared<detail::WipingTextOutput>(text), ' ');
    serializer->dump(json, false, false, 0);
    serializer->~Serializer();
    explicit_bzero(storage, sizeof storage);
    return text;
}

} // namespace wire
