#pragma once

// Doubles for the controller's seams: a session core that keeps each session's stream so that a
// test can push events into it, a controller core that records, a clock moved by hand, and
// dialogs answered by the test.

#include "app/sessions/ConnectDelegates.h"
#include "app/sessions/ControllerCore.h"
#include "app/sessions/SessionClock.h"
#include "terminal/session/SessionCore.h"

#include <QByteArray>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

class FakeCore final : public terminal::SessionCore {
public:
    struct Opened {
        std::string op;
        wire::SshOpenOptions ssh;
        wire::TelnetOpenOptions telnet;
        wire::MoshOpenOptions mosh;
    };
    std::map<uint64_t, Events> streams;
    std::map<uint64_t, Opened> opened;
    std::map<uint64_t, QByteArray> writes;
    std::vector<std::pair<uint64_t, bool>> hostKeyAnswers;
    uint64_t next = 100;

    void connect(uint64_t id) { streams.at(id).push(wire::TerminalEventConnected{}); }
    void closeWith(uint64_t id, std::optional<std::string> error)
    {
        streams.at(id).push(wire::TerminalEventClosed{std::move(error)});
    }
    void askHostKey(uint64_t id, uint64_t request, const std::string &host, uint16_t port, const std::string &key)
    {
        streams.at(id).push(wire::TerminalEventHostKeyRequest{request, host, port, "ssh-ed25519", "SHA256:abc", key});
    }

    uint64_t newSessionId() override { return next++; }
    Events openLocal(uint64_t id, uint16_t, uint16_t, bool) override { return open(id, "local"); }
    Events openSsh(uint64_t id, const wire::SshOpenOptions &o) override
    {
        opened[id].ssh = o;
        return open(id, "ssh");
    }
    Events openMosh(uint64_t id, const wire::MoshOpenOptions &o) override
    {
        opened[id].mosh = o;
        return open(id, "mosh");
    }
    Events openTelnet(uint64_t id, const wire::TelnetOpenOptions &o) override
    {
        opened[id].telnet = o;
        return open(id, "telnet");
    }
    Events openSerial(uint64_t id, const wire::SerialOpenOptions &) override { return open(id, "serial"); }
    Events openTmuxPane(uint64_t id, uint64_t, uint32_t) override { return open(id, "tmux"); }
    Events openShared(uint64_t id) override { return open(id, "shared"); }
    Events openRecording(uint64_t id, const std::string &) override { return open(id, "recording"); }
    void close(uint64_t) override { }
    void write(uint64_t id, const Bytes &bytes) override
    {
        writes[id] += QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    }
    bool writeSecret(uint64_t, const std::string &, const Bytes &) override { return true; }
    void resize(uint64_t, uint16_t, uint16_t) override { }
    void setCellPixels(uint64_t, uint16_t, uint16_t) override { }
    void setTheme(uint64_t, const wire::TerminalTheme &) override { ++themes; }
    void setAway(uint64_t, bool) override { }
    std::optional<Bytes> redrawNow(uint64_t) override { return std::nullopt; }
    void scroll(uint64_t, int32_t) override { }
    std::optional<Bytes> scrollNow(uint64_t, int32_t) override { return std::nullopt; }
    QCoro::Task<void> answerHostKey(uint64_t request, bool accept) override
    {
        hostKeyAnswers.emplace_back(request, accept);
        co_return;
    }
    QCoro::Task<void> answerPrompts(uint64_t, std::optional<std::vector<std::string>>) override { co_return; }
    QCoro::Task<void> answerDeviceSign(uint64_t, std::optional<Bytes>) override { co_return; }
    bool asksSecret(uint64_t) override { return false; }
    std::optional<std::string> typedCommand(uint64_t) override { return std::nullopt; }
    std::optional<std::string> reportedFolder(uint64_t) override { return std::nullopt; }
    std::optional<std::string> selectionText(uint64_t) override { return std::nullopt; }
    std::optional<std::string> linkAt(uint64_t, uint16_t, uint16_t) override { return std::nullopt; }
    std::optional<wire::ShellCommand> lastCommand(uint64_t) override { return std::nullopt; }
    bool hasShellIntegration(uint64_t) override { return false; }
    bool jumpToPrompt(uint64_t, bool) override { return false; }
    std::optional<wire::ShellCommand> commandAt(uint64_t, uint16_t) override { return std::nullopt; }
    std::optional<std::string> commandOutputAt(uint64_t, uint16_t) override { return std::nullopt; }
    bool selectCommandOutput(uint64_t, uint16_t) override { return false; }
    void selectStart(uint64_t, uint16_t, uint16_t, bool, uint8_t) override { }
    void selectUpdate(uint64_t, uint16_t, uint16_t, bool) override { }
    void selectClear(uint64_t) override { }
    void selectAll(uint64_t) override { }
    wire::PasteCheck pasteCheck; // what every paste and clipboard check finds
    wire::PasteCheck checkPaste(const std::string &) override { return pasteCheck; }
    wire::PasteCheck checkPasteFor(uint64_t, const std::string &) override { return {}; }
    std::string pasteWithoutHidden(const std::string &text) override { return text; }
    std::optional<wire::Warning> checkCommandFor(uint64_t, const std::string &) override { return std::nullopt; }
    std::optional<wire::InputLine> inputLine(uint64_t) override { return std::nullopt; }

    int themes = 0;

private:
    Events open(uint64_t id, const char *op)
    {
        opened[id].op = op;
        streams[id] = Events();
        return streams[id];
    }
};

class FakeControllerCore final : public app::ControllerCore {
public:
    std::vector<uint64_t> checks;
    std::vector<std::vector<std::string>> holds;
    int releases = 0;
    std::optional<wire::Warning> warning;
    bool serial = false;

    void defaultScrollback(uint32_t) override { }
    void setScrollback(uint64_t, uint32_t) override { }
    void watchCommands(uint64_t, bool) override { }
    QCoro::Task<void> check(uint64_t session) override
    {
        checks.push_back(session);
        co_return;
    }
    bool serialSupported() override { return serial; }
    std::optional<wire::Warning> checkCommand(const std::string &) override { return warning; }
    QCoro::Task<void> holdSecrets(std::vector<std::string> refs) override
    {
        holds.push_back(std::move(refs));
        co_return;
    }
    void releaseSecrets() override { ++releases; }
    std::optional<wire::ServerOsInfo> os;
    std::vector<uint64_t> detections;
    QCoro::Task<std::optional<wire::ServerOsInfo>> detectServerOs(uint64_t session) override
    {
        detections.push_back(session);
        co_return os;
    }
    std::vector<bool> agentLocks;
    void agentSetLocked(bool locked) override { agentLocks.push_back(locked); }
    // The controller's listener of agent requests; a test calls it to deliver one.
    std::function<void(const wire::AgentSignEvent &)> agentListener;
    int agentSubscriptions = 0;
    int agentCancels = 0;
    std::function<void()> agentRequests(QObject *, std::function<void(const wire::AgentSignEvent &)> onEvent) override
    {
        ++agentSubscriptions;
        agentListener = std::move(onEvent);
        return [this] { ++agentCancels; };
    }
    std::vector<std::pair<uint64_t, bool>> agentAnswers;
    void agentAnswer(uint64_t requestId, bool allow) override { agentAnswers.emplace_back(requestId, allow); }
    std::vector<std::pair<std::string, uint16_t>> audits;
    std::optional<wire::ServerAudit> audit; // none: the audit fails
    QCoro::Task<wire::ServerAudit> auditServer(std::string address, uint16_t port) override
    {
        audits.emplace_back(address, port);
        if (!audit) throw std::runtime_error("Connection refused");
        co_return *audit;
    }
    std::set<std::string> folders; // the paths the server lists as folders
    QCoro::Task<bool> isFolder(uint64_t, std::string path) override { co_return folders.count(path) > 0; }
};

// Time moves only when the test says so; due timers fire in time order.
class ManualClock final : public app::SessionClock {
public:
    int64_t nowMs() const override { return _now; }
    int start(int64_t ms, std::function<void()> fire) override
    {
        _timers[++_next] = Timer{_now + ms, std::move(fire)};
        return _next;
    }
    void cancel(int handle) override { _timers.erase(handle); }
    void advance(int64_t ms)
    {
        const int64_t until = _now + ms;
        for (;;) {
            auto due = _timers.end();
            for (auto it = _timers.begin(); it != _timers.end(); ++it)
                if (it->second.at <= until && (due == _timers.end() || it->second.at < due->second.at)) due = it;
            if (due == _timers.end()) break;
            _now = due->second.at;
            auto fire = std::move(due->second.fire);
            _timers.erase(due);
            fire();
        }
        _now = until;
    }
    // Milliseconds until the next timer, none without one.
    std::optional<int64_t> nextIn() const
    {
        std::optional<int64_t> best;
        for (const auto &[handle, timer] : _timers)
            if (!best || timer.at - _now < *best) best = timer.at - _now;
        return best;
    }

private:
    struct Timer {
        int64_t at;
        std::function<void()> fire;
    };
    int64_t _now = 1'000'000;
    int _next = 0;
    std::map<int, Timer> _timers;
};

// Dialogs the test answers: each question waits until the test resolves it.
class FakeAsker final : public app::ConnectAsker {
public:
    bool available = true;
    std::vector<terminal::HostKeyQuestion> keyQuestions;
    std::vector<bool> keyChanged;
    int open = 0; // questions on screen now
    int mostOpen = 0;
    bool answer = true;
    // Answers host-key questions at once when set; else they wait for resolveKeys().
    bool immediate = true;

    bool canAsk() const override { return available; }
    QCoro::Task<bool> askHostKey(terminal::HostKeyQuestion question, bool changed) override
    {
        keyQuestions.push_back(question);
        keyChanged.push_back(changed);
        ++open;
        mostOpen = std::max(mostOpen, open);
        if (!immediate) co_await qCoro(&_gate, &QTimer::timeout);
        --open;
        co_return answer;
    }
    QCoro::Task<std::optional<QStringList>> askPrompts(terminal::PromptQuestion) override { co_return std::nullopt; }
    // Questions before typing: how many were asked, and what happens while one is open.
    int inputQuestions = 0;
    std::function<void()> whileAsking;
    struct InputQuestion {
        QString title, text;
        QStringList lines;
        QString confirm;
    };
    std::vector<InputQuestion> inputAsked;
    QCoro::Task<bool> askBeforeInput(QString title, QString text, QStringList lines, QString confirm) override
    {
        ++inputQuestions;
        inputAsked.push_back({title, text, lines, confirm});
        if (whileAsking) whileAsking();
        co_return answer;
    }
    QCoro::Task<bool> askTelnet(QString) override { co_return answer; }
    QCoro::Task<bool> askRestoreTabs(QStringList names) override
    {
        restoreNames = names;
        co_return answer;
    }
    QStringList restoreNames;
    struct AgentQuestion {
        QString detail, keyLabel, requester;
    };
    std::vector<AgentQuestion> agentQuestions;
    QCoro::Task<bool> askAgentUse(QString detail, QString keyLabel, QString requester) override
    {
        agentQuestions.push_back({detail, keyLabel, requester});
        co_return answer;
    }
    QStringList agentNotices;
    void showAgentNotice(QString text) override { agentNotices << text; }
    // Lets every waiting host-key question answer (on the next turn of the event loop).
    void resolveKeys()
    {
        _gate.setSingleShot(true);
        _gate.start(0);
    }

private:
    QTimer _gate;
};
