#include "zelvik/session/TerminalOps.h"

#include "zelvik/Implement.h"
#include "zelvik/secretuse/SecretArgs.h"
#include "zelvik/session/CoreSession.h"
#include "zelvik/session/SessionOpening.h"
#include "zelvik/session/SessionRegistry.h"
#include "zelvik/transport/SecretText.h"
#include "zelvik/transport/pty/LocalPtySession.h"
#include "zelvik/transport/ssh/QuestionRouter.h"
#include "zelvik/transport/ssh/SshSession.h"

#include "core_api/wire/ops/ShellOps.h"
#include "core_api/wire/ops/TerminalOps.h"

namespace zelvik::session {

using secretuse::SecretUnavailable;
using secretuse::takeSecret;

ssh::SshHopConfig toHop(wire::SshHop &hop)
{
    ssh::SshHopConfig out;
    out.address = hop.address;
    out.port = hop.port;
    out.username = hop.username;
    for (auto &auth : hop.auths) {
        std::visit(
            [&](auto &a) {
                using A = std::decay_t<decltype(a)>;
                if constexpr (std::is_same_v<A, wire::SshAuthPassword>)
                    out.auths.emplace_back(ssh::PasswordAuth{takeSecret(a.field0)});
                else if constexpr (std::is_same_v<A, wire::SshAuthKey>)
                    out.auths.emplace_back(ssh::KeyAuth{takeSecret(a.pem), takeSecret(a.passphrase)});
                else if constexpr (std::is_same_v<A, wire::SshAuthCertificate>)
                    out.auths.emplace_back(
                        ssh::CertificateAuth{takeSecret(a.pem), takeSecret(a.passphrase), a.certificate});
                else if constexpr (std::is_same_v<A, wire::SshAuthKeyboardInteractive>)
                    out.auths.emplace_back(ssh::KeyboardInteractiveAuth{});
                else out.auths.emplace_back(ssh::DeviceKeyAuth{a.publicKey, a.keyRef});
            },
            auth);
    }
    if (hop.proxy) {
        ssh::ProxyConfig proxy;
        proxy.kind = hop.proxy->kind == "socks5" ? ssh::ProxyKind::socks5 : ssh::ProxyKind::http;
        proxy.host = hop.proxy->host;
        proxy.port = hop.proxy->port;
        proxy.username = hop.proxy->username;
        proxy.password = takeSecret(hop.proxy->password);
        proxy.remoteDns = hop.proxy->remoteDns;
        out.proxy = std::move(proxy);
    }
    out.kex = hop.kex;
    out.knownAlgorithms = hop.knownAlgorithms;
    return out;
}

namespace {

namespace ops = wire::ops::terminal;
namespace shellOps = wire::ops::shell;

ssh::SshOpenConfig toConfig(wire::SshOpenOptions &o)
{
    ssh::SshOpenConfig c;
    c.hop = toHop(o.hop);
    for (auto &jump : o.jumps) c.jumps.push_back(toHop(jump));
    c.cols = o.cols ? o.cols : 80;
    c.rows = o.rows ? o.rows : 24;
    for (const auto &e : o.env)
        if (!e.name.empty()) c.env.push_back({e.name, e.value});
    c.keepaliveSecs = o.keepaliveSecs;
    c.charset = o.charset;
    c.term = o.term;
    c.command = o.command;
    if (o.agent) {
        ssh::AgentForwardConfig agent;
        agent.confirm = o.agent->confirm;
        agent.title = o.agent->title;
        for (auto &key : o.agent->keys) {
            auto privateKey = takeSecret(key.privateKey);
            agent.keys.push_back({key.label, std::move(privateKey), takeSecret(key.passphrase)});
        }
        c.agent = std::move(agent);
    }
    return c;
}

// Registers a new session over the transport that `open` builds, then starts it. The id must be
// free: a second opening with an id in use is refused and leaves the live session alone.
void openSession(TypedReply<void> &setup, TypedSink<wire::TerminalEvent> sink, uint64_t id, uint16_t cols,
                 uint16_t rows, bool watchCommands, const CoreSession::Opener &open)
{
    auto &registry = SessionRegistry::shared();
    if (registry.find(id)) {
        setup.fail("session " + std::to_string(id) + " is already open");
        return;
    }
    auto session = std::make_shared<CoreSession>(id, cols, rows, registry.defaultScrollback(), watchCommands,
                                                 std::move(sink), open);
    // The look-up above spares building a transport; this is the check that holds when two
    // openings with one id race. The refused session never starts, so it reports nothing.
    if (!registry.add(session)) {
        setup.fail("session " + std::to_string(id) + " is already open");
        return;
    }
    setup.ok();
    session->start();
}

// Runs `f` on the session's emulator, or gives `fallback` when the session is gone.
template<class R, class F> R onEmulator(uint64_t id, R fallback, F &&f)
{
    auto session = SessionRegistry::shared().find(id);
    if (!session) return fallback;
    return session->withEmulator(std::forward<F>(f));
}

} // namespace

void implementTerminalOperations(Dispatcher &d)
{
    auto &registry = SessionRegistry::shared();

    implement<ops::NewSessionId>(d, [&registry](TypedReply<uint64_t> reply) { reply.ok(registry.newId()); });

    implement<ops::OpenSsh>(
        d,
        [](TypedReply<void> setup, TypedSink<wire::TerminalEvent> sink, uint64_t id, wire::SshOpenOptions &&options) {
            std::shared_ptr<ssh::SshOpenConfig> config;
            try {
                config = std::make_shared<ssh::SshOpenConfig>(toConfig(options));
            } catch (const SecretUnavailable &e) {
                sink.fail(e.what());
                setup.fail(e.what());
                return;
            }
            openSession(setup, std::move(sink), id, options.cols, options.rows, options.commandHistory,
                        [config](transport::SessionListener &listener) {
                            return std::make_unique<ssh::SshSession>(std::move(*config), listener);
                        });
        });

    implement<ops::OpenLocal>(d,
                              [](TypedReply<void> setup, TypedSink<wire::TerminalEvent> sink, uint64_t id,
                                 uint16_t cols, uint16_t rows, bool watchCommands) {
                                  pty::LocalShellConfig config;
                                  config.cols = cols ? cols : 80;
                                  config.rows = rows ? rows : 24;
                                  openSession(setup, std::move(sink), id, cols, rows, watchCommands,
                                              [&config](transport::SessionListener &listener) {
                                                  return std::make_unique<pty::LocalPtySession>(std::move(config),
                                                                                                listener);
                                              });
                              });

    implement<ops::TerminalWrite>(
        d, [&registry](TypedReply<void> reply, uint64_t id, const std::vector<uint8_t> &data) {
            const std::string_view bytes(reinterpret_cast<const char *>(data.data()), data.size());
            if (auto s = registry.find(id)) s->write(bytes);
            else registry.writeForeign(id, bytes);
            reply.ok();
        });
    implement<ops::TerminalWriteSecret>(
        d, [&registry](TypedReply<bool> reply, uint64_t id, std::string &&secret, const std::vector<uint8_t> &suffix) {
            // Into guarded memory at once; the decoded text is wiped. A saved password comes as the
            // vault's reference to it and is typed as what it stands for, never as the reference;
            // one whose secret the core no longer keeps types nothing.
            std::optional<transport::SecretText> taken;
            try {
                taken = takeSecret(secret);
            } catch (const SecretUnavailable &) {
                reply.ok(false);
                return;
            }
            const crypto::SecureBytes guarded = crypto::SecureBytes::fromText(taken->view());
            taken->wipe();
            auto s = registry.find(id);
            reply.ok(s && s->writeSecret(guarded, {reinterpret_cast<const char *>(suffix.data()), suffix.size()}));
        });
    implement<ops::TerminalResize>(d, [&registry](TypedReply<void> reply, uint64_t id, uint16_t cols, uint16_t rows) {
        if (auto s = registry.find(id)) s->resize(cols, rows);
        reply.ok();
    });
    implement<ops::TerminalSetAway>(d, [&registry](TypedReply<void> reply, std::optional<uint64_t> id, bool away) {
        if (id) {
            if (auto s = registry.find(*id)) s->setAway(away);
        } else {
            registry.forEach([away](CoreSession &s) { s.setAway(away); });
        }
        reply.ok();
    });
    implement<ops::TerminalSetTheme>(
        d, [&registry](TypedReply<void> reply, uint64_t id, const wire::TerminalTheme &theme) {
            if (auto s = registry.find(id)) s->setTheme(theme);
            reply.ok();
        });
    implement<ops::TerminalRedrawNow>(d,
                                      [&registry](TypedReply<std::optional<std::vector<uint8_t>>> reply, uint64_t id) {
                                          auto s = registry.find(id);
                                          reply.ok(s ? s->redrawNow() : std::nullopt);
                                      });
    implement<ops::TerminalTypedCommand>(d, [](TypedReply<std::optional<std::string>> reply, uint64_t id) {
        reply.ok(onEmulator(id, std::optional<std::string>{}, [](term::Emulator &e) { return e.typedCommand(); }));
    });
    implement<ops::TerminalCheck>(d, [&registry](TypedReply<bool> reply, uint64_t id, uint64_t limitMs) {
        // A dead connection ends with a closed event on its stream; the answer only says whether
        // the session was there to check.
        auto s = registry.find(id);
        if (s) s->checkAlive(limitMs);
        reply.ok(s && s->isOpen());
    });
    implement<ops::TerminalDefaultScrollback>(d, [&registry](TypedReply<void> reply, uint32_t lines) {
        registry.setDefaultScrollback(lines);
        reply.ok();
    });
    implement<ops::TerminalSetScrollback>(d, [&registry](TypedReply<void> reply, uint64_t id, uint32_t lines) {
        if (auto s = registry.find(id)) s->setScrollback(lines);
        reply.ok();
    });
    implement<ops::TerminalSetCellPixels>(d, [&registry](TypedReply<void> reply, uint64_t id, uint16_t w, uint16_t h) {
        if (auto s = registry.find(id)) s->setCellPixels(w, h);
        reply.ok();
    });
    implement<ops::TerminalWatchCommands>(d, [&registry](TypedReply<void> reply, uint64_t id, bool watch) {
        if (auto s = registry.find(id)) s->watchCommands(watch);
        reply.ok();
    });
    implement<ops::TerminalClose>(d, [&registry](TypedReply<void> reply, uint64_t id) {
        if (auto s = registry.find(id)) s->close();
        else registry.closeForeign(id);
        reply.ok();
    });
    implement<ops::TerminalAsksSecret>(d, [&registry](TypedReply<bool> reply, uint64_t id) {
        auto s = registry.find(id);
        reply.ok(s && s->asksSecret());
    });
    implement<ops::TerminalReportedFolder>(d, [](TypedReply<std::optional<std::string>> reply, uint64_t id) {
        reply.ok(onEmulator(id, std::optional<std::string>{}, [](term::Emulator &e) { return e.reportedFolder(); }));
    });
    implement<ops::ConnectionDetails>(
        d, [&registry](TypedReply<std::optional<wire::ConnectionDetails>> reply, uint64_t id) {
            auto s = registry.find(id);
            reply.ok(s ? s->connectionDetails() : std::nullopt);
        });
    implement<ops::DeadAfterSecs>(
        d, [](TypedReply<uint64_t> reply, uint64_t keepalive) { reply.ok(ssh::SshSession::deadAfterSecs(keepalive)); });

    // Selection, scrolling, links and search read and steer the screen; the next frame shows it.
    auto steer = [&registry](uint64_t id, auto &&f) {
        if (auto s = registry.find(id)) {
            s->withEmulator(f);
            s->flushFrame();
        }
    };
    implement<ops::TerminalSelectStart>(
        d, [steer](TypedReply<void> reply, uint64_t id, uint16_t col, uint16_t row, bool rightHalf, uint8_t mode) {
            const auto m = static_cast<term::Selection::Mode>(mode <= 3 ? mode : 0);
            steer(id, [&](term::Emulator &e) { e.selectStart(col, row, rightHalf, m); });
            reply.ok();
        });
    implement<ops::TerminalSelectUpdate>(
        d, [steer](TypedReply<void> reply, uint64_t id, uint16_t col, uint16_t row, bool rightHalf) {
            steer(id, [&](term::Emulator &e) { e.selectUpdate(col, row, rightHalf); });
            reply.ok();
        });
    implement<ops::TerminalSelectAll>(d, [steer](TypedReply<void> reply, uint64_t id) {
        steer(id, [](term::Emulator &e) { e.selectAll(); });
        reply.ok();
    });
    implement<ops::TerminalSelectClear>(d, [steer](TypedReply<void> reply, uint64_t id) {
        steer(id, [](term::Emulator &e) { e.selectClear(); });
        reply.ok();
    });
    implement<ops::TerminalSelectionText>(d, [](TypedReply<std::optional<std::string>> reply, uint64_t id) {
        reply.ok(onEmulator(id, std::optional<std::string>{}, [](term::Emulator &e) { return e.selectionText(); }));
    });
    implement<ops::TerminalScroll>(d, [steer](TypedReply<void> reply, uint64_t id, int32_t delta) {
        steer(id, [&](term::Emulator &e) { e.scrollView(delta); });
        reply.ok();
    });
    implement<ops::TerminalScrollNow>(
        d, [&registry](TypedReply<std::optional<std::vector<uint8_t>>> reply, uint64_t id, int32_t delta) {
            auto s = registry.find(id);
            reply.ok(s ? s->scrollNow(delta) : std::nullopt);
        });
    implement<ops::TerminalLinkAt>(
        d, [](TypedReply<std::optional<std::string>> reply, uint64_t id, uint16_t col, uint16_t row) {
            reply.ok(
                onEmulator(id, std::optional<std::string>{}, [&](term::Emulator &e) { return e.linkAt(col, row); }));
        });
    implement<ops::TerminalSearch>(
        d, [&registry](TypedReply<bool> reply, uint64_t id, const std::string &query, bool forward) {
            auto s = registry.find(id);
            const bool found = s && s->withEmulator([&](term::Emulator &e) { return e.search(query, forward); });
            if (s) s->flushFrame();
            reply.ok(found);
        });
    implement<ops::TerminalSearchClear>(d, [steer](TypedReply<void> reply, uint64_t id) {
        steer(id, [](term::Emulator &e) { e.clearSearch(); });
        reply.ok();
    });

    // Answers to the questions of any connection, by request id.
    implement<ops::AnswerHostKey>(d, [](TypedReply<void> reply, uint64_t requestId, bool accept) {
        ssh::QuestionRouter::shared().answerHostKey(requestId, accept);
        reply.ok();
    });
    implement<ops::AnswerPrompts>(
        d, [](TypedReply<void> reply, uint64_t requestId, std::optional<std::vector<std::string>> answers) {
            ssh::QuestionRouter::shared().answerPrompts(requestId, std::move(answers));
            reply.ok();
        });
    implement<ops::AnswerDeviceSign>(
        d, [](TypedReply<void> reply, uint64_t requestId, std::optional<std::vector<uint8_t>> signature) {
            std::optional<std::string> bytes;
            if (signature) bytes = std::string(signature->begin(), signature->end());
            ssh::QuestionRouter::shared().answerDeviceSign(requestId, std::move(bytes));
            reply.ok();
        });

    // Shell integration: commands and prompts as the OSC 133 marks announced them.
    implement<shellOps::TerminalHasShellIntegration>(d, [](TypedReply<bool> reply, uint64_t id) {
        reply.ok(onEmulator(id, false, [](term::Emulator &e) { return e.hasShellIntegration(); }));
    });
    implement<shellOps::TerminalJumpToPrompt>(d, [&registry](TypedReply<bool> reply, uint64_t id, bool forward) {
        auto s = registry.find(id);
        const bool moved = s && s->withEmulator([&](term::Emulator &e) { return e.jumpToPrompt(forward); });
        if (s) s->flushFrame();
        reply.ok(moved);
    });
    implement<shellOps::TerminalCommandAt>(
        d, [](TypedReply<std::optional<wire::ShellCommand>> reply, uint64_t id, uint16_t row) {
            reply.ok(onEmulator(id, std::optional<wire::ShellCommand>{},
                                [&](term::Emulator &e) -> std::optional<wire::ShellCommand> {
                                    auto info = e.commandAt(row);
                                    if (!info) return std::nullopt;
                                    return CoreSession::toWire(*info);
                                }));
        });
    implement<shellOps::TerminalCommandOutputAt>(
        d, [](TypedReply<std::optional<std::string>> reply, uint64_t id, uint16_t row) {
            reply.ok(onEmulator(id, std::optional<std::string>{},
                                [&](term::Emulator &e) { return e.commandOutputAt(row); }));
        });
    implement<shellOps::TerminalSelectCommandOutput>(d, [&registry](TypedReply<bool> reply, uint64_t id, uint16_t row) {
        auto s = registry.find(id);
        const bool selected = s && s->withEmulator([&](term::Emulator &e) { return e.selectCommandOutput(row); });
        if (s) s->flushFrame();
        reply.ok(selected);
    });
    implement<shellOps::TerminalLastCommand>(d, [](TypedReply<std::optional<wire::ShellCommand>> reply, uint64_t id) {
        reply.ok(onEmulator(id, std::optional<wire::ShellCommand>{},
                            [](term::Emulator &e) -> std::optional<wire::ShellCommand> {
                                auto info = e.lastCommand();
                                if (!info) return std::nullopt;
                                return CoreSession::toWire(*info);
                            }));
    });
}

} // namespace zelvik::session

namespace zelvik::session {

ssh::SshHopConfig hopConfigOf(wire::SshHop &hop) { return toHop(hop); }

void openTerminalSession(TypedReply<void> &setup, TypedSink<wire::TerminalEvent> sink, uint64_t id, uint16_t cols,
                         uint16_t rows, bool watchCommands, const CoreSession::Opener &open)
{
    openSession(setup, std::move(sink), id, cols, rows, watchCommands, open);
}

} // namespace zelvik::session
