#include "zelvik/lines/LineOps.h"

#include "zelvik/Implement.h"
#include "zelvik/secretuse/SecretArgs.h"
#include "zelvik/session/SessionOpening.h"
#include "zelvik/transport/SecretText.h"
#include "zelvik/transport/serial/SerialPorts.h"
#include "zelvik/transport/serial/SerialSession.h"
#include "zelvik/transport/telnet/TelnetSession.h"

#include "core_api/wire/ops/ProtocolsOps.h"
#include "core_api/wire/ops/SerialOps.h"

#include <memory>

namespace zelvik::lines {

namespace {

std::optional<std::string> nonEmpty(const std::optional<std::string> &text)
{
    if (!text || text->empty()) return std::nullopt;
    return text;
}

} // namespace

void implementTelnetOperations(Dispatcher &d)
{
    implement<wire::ops::protocols::OpenTelnet>(
        d, [](TypedReply<void> setup, TypedSink<wire::TerminalEvent> sink, uint64_t id, wire::TelnetOpenOptions &&o) {
            auto config = std::make_shared<telnet::TelnetConfig>();
            config->host = o.host;
            config->port = o.port ? o.port : 23;
            config->cols = o.cols ? o.cols : 80;
            config->rows = o.rows ? o.rows : 24;
            if (o.proxy) {
                ssh::ProxyConfig proxy;
                proxy.kind = o.proxy->kind == "socks5" ? ssh::ProxyKind::socks5 : ssh::ProxyKind::http;
                proxy.host = o.proxy->host;
                proxy.port = o.proxy->port;
                proxy.username = o.proxy->username;
                try {
                    proxy.password = secretuse::takeSecret(o.proxy->password);
                } catch (const secretuse::SecretUnavailable &e) {
                    if (o.password) transport::wipeText(*o.password);
                    sink.fail(e.what());
                    setup.fail(e.what());
                    return;
                }
                proxy.remoteDns = o.proxy->remoteDns;
                config->proxy = std::move(proxy);
            }
            config->charset = o.charset;
            config->term = nonEmpty(o.term);
            // The password and the start-up text serve only a log-in with a user name.
            config->username = nonEmpty(o.username);
            if (config->username) {
                if (o.password && !o.password->empty()) {
                    try {
                        config->password = secretuse::takeSecret(*o.password);
                    } catch (const secretuse::SecretUnavailable &e) {
                        sink.fail(e.what());
                        setup.fail(e.what());
                        return;
                    }
                }
                config->loginScript = nonEmpty(o.loginScript);
            }
            if (o.password) transport::wipeText(*o.password);
            if (config->host.empty()) {
                setup.fail("protocols.openTelnet: no host to connect to");
                return;
            }
            session::openTerminalSession(setup, std::move(sink), id, o.cols, o.rows, o.commandHistory,
                                         [config](transport::SessionListener &listener) {
                                             return std::make_unique<telnet::TelnetSession>(std::move(*config),
                                                                                            listener);
                                         });
        });
}

void implementSerialOperations(Dispatcher &d)
{
    namespace ops = wire::ops::serial;

    implement<ops::OpenSerial>(
        d, [](TypedReply<void> setup, TypedSink<wire::TerminalEvent> sink, uint64_t id, wire::SerialOpenOptions &&o) {
            const auto parity = serial::parityNamed(o.parity);
            const auto flow = serial::flowNamed(o.flowControl);
            const auto ending = serial::lineEndingNamed(o.lineEnding);
            if (!parity || !flow || !ending) {
                setup.fail("serial.openSerial: unknown " +
                           std::string(!parity     ? "parity \"" + o.parity
                                           : !flow ? "flow control \"" + o.flowControl
                                                   : "line ending \"" + o.lineEnding) +
                           "\"");
                return;
            }
            auto config = std::make_shared<serial::SerialConfig>();
            config->path = o.path;
            config->line = serial::LineSettings{o.baudRate, o.dataBits, *parity, o.stopBits, *flow};
            config->lineEnding = *ending;
            config->localEcho = o.localEcho;
            config->charset = o.charset;
            session::openTerminalSession(setup, std::move(sink), id, o.cols, o.rows, o.commandHistory,
                                         [config](transport::SessionListener &listener) {
                                             return std::make_unique<serial::SerialSession>(std::move(*config),
                                                                                            listener);
                                         });
        });

    implement<ops::SerialPorts>(d, [](TypedReply<std::vector<wire::SerialPortItem>> reply) {
        std::vector<wire::SerialPortItem> items;
        for (auto &port : serial::listSerialPorts()) items.push_back({port.path, port.description});
        reply.ok(items);
    });
    implement<ops::SerialBaudRates>(
        d, [](TypedReply<std::vector<uint32_t>> reply) { reply.ok(serial::offeredBaudRates()); });
    // Serial lines are termios terminals, which this system always has; whether an adapter is
    // plugged in is the port list's to say.
    implement<ops::SerialSupported>(d, [](TypedReply<bool> reply) { reply.ok(true); });
}

} // namespace zelvik::lines
