#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace vault {

// The small enumerations of vault items. Each is stored by its value's name, in item JSON and in
// the vault alike; EnumNames lists the names in declaration order.
enum class HostProtocol { ssh, telnet, serial };
enum class ForwardKind { local, remote, dynamic };
enum class ProxyKind { none, socks5, http };
enum class Environment { none, production, staging, development };
enum class SerialParity { none, odd, even };
enum class SerialFlow { none, software, hardware };
enum class SerialLineEnding { cr, lf, crlf };
enum class RefusalReason { link, port, other };

template<class E> struct EnumNames;
template<> struct EnumNames<HostProtocol> {
    static constexpr std::array<std::string_view, 3> names{"ssh", "telnet", "serial"};
};
template<> struct EnumNames<ForwardKind> {
    static constexpr std::array<std::string_view, 3> names{"local", "remote", "dynamic"};
};
template<> struct EnumNames<ProxyKind> {
    static constexpr std::array<std::string_view, 3> names{"none", "socks5", "http"};
};
template<> struct EnumNames<Environment> {
    static constexpr std::array<std::string_view, 4> names{"none", "production", "staging", "development"};
};
template<> struct EnumNames<SerialParity> {
    static constexpr std::array<std::string_view, 3> names{"none", "odd", "even"};
};
template<> struct EnumNames<SerialFlow> {
    static constexpr std::array<std::string_view, 3> names{"none", "software", "hardware"};
};
template<> struct EnumNames<SerialLineEnding> {
    static constexpr std::array<std::string_view, 3> names{"cr", "lf", "crlf"};
};
template<> struct EnumNames<RefusalReason> {
    static constexpr std::array<std::string_view, 3> names{"link", "port", "other"};
};

template<class E> QString enumName(E value)
{
    const std::string_view name = EnumNames<E>::names[static_cast<size_t>(value)];
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

template<class E> std::optional<E> enumByName(const QString &name)
{
    const auto &names = EnumNames<E>::names;
    for (size_t i = 0; i < names.size(); ++i)
        if (name == QLatin1String(names[i].data(), qsizetype(names[i].size()))) return static_cast<E>(i);
    return std::nullopt;
}

// Environment.parse: the value whose name equals the text, else none.
inline Environment parseEnvironment(const std::optional<QString> &name)
{
    return name ? enumByName<Environment>(*name).value_or(Environment::none) : Environment::none;
}

} // namespace vault
