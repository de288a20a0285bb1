#pragma once

// A SessionCore that records what a session asks of the core and answers from fields the test
// sets; the stream of an open operation is kept so that the test can push events into it.

#include "terminal/session/SessionCore.h"

#include <QByteArray>

#include <map>
#include <string>
#include <vector>

class FakeSessionCore final : public terminal::SessionCore {
public:
    struct Call {
        std::string op;
        std::vector<int64_t> args;
        QByteArray bytes;
    };

    std::vector<Call> calls;
    Events stream;
    std::optional<Bytes> redraw;
    std::optional<Bytes> scrollFrame;
    std::optional<std::string> selection;
    std::map<std::pair<int, int>, std::string> links;
    bool secretAsked = false;
    std::optional<std::string> typed;
    std::optional<std::string> folder;
    wire::PasteCheck pasteCheck;
    std::optional<wire::Warning> commandWarning;
    std::optional<wire::InputLine> line;
    std::vector<std::pair<uint64_t, bool>> hostKeyAnswers;
    std::vector<std::pair<uint64_t, std::optional<std::vector<std::string>>>> promptAnswers;
    uint64_t nextId = 7;

    // Everything written with terminal writes, in order.
    QByteArray written() const
    {
        QByteArray all;
        for (const Call &c : calls)
            if (c.op == "write") all += c.bytes;
        return all;
    }
    std::vector<Call> named(const std::string &op) const
    {
        std::vector<Call> out;
        for (const Call &c : calls)
            if (c.op == op) out.push_back(c);
        return out;
    }
    void clear() { calls.clear(); }

    uint64_t newSessionId() override { return nextId++; }
    Events openLocal(uint64_t id, uint16_t cols, uint16_t rows, bool watch) override
    {
        return opened("openLocal", {int64_t(id), cols, rows, watch});
    }
    Events openSsh(uint64_t id, const wire::SshOpenOptions &o) override
    {
        return opened("openSsh", {int64_t(id), o.cols, o.rows, o.commandHistory});
    }
    Events openMosh(uint64_t id, const wire::MoshOpenOptions &o) override
    {
        return opened("openMosh", {int64_t(id), o.cols, o.rows});
    }
    Events openTelnet(uint64_t id, const wire::TelnetOpenOptions &o) override
    {
        return opened("openTelnet", {int64_t(id), o.cols, o.rows});
    }
    Events openSerial(uint64_t id, const wire::SerialOpenOptions &) override
    {
        return opened("openSerial", {int64_t(id)});
    }
    Events openTmuxPane(uint64_t id, uint64_t tmux, uint32_t pane) override
    {
        return opened("openTmuxPane", {int64_t(id), int64_t(tmux), pane});
    }
    Events openShared(uint64_t id) override { return opened("openShared", {int64_t(id)}); }
    Events openRecording(uint64_t id, const std::string &) override { return opened("openRecording", {int64_t(id)}); }

    void close(uint64_t id) override { record("close", {int64_t(id)}); }
    void write(uint64_t id, const Bytes &bytes) override
    {
        calls.push_back({"write",
                         {int64_t(id)},
                         QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()))});
    }
    bool writeSecret(uint64_t id, const std::string &secret, const Bytes &suffix) override
    {
        calls.push_back({"writeSecret",
                         {int64_t(id)},
                         QByteArray::fromStdString(secret) +
                             QByteArray(reinterpret_cast<const char *>(suffix.data()), qsizetype(suffix.size()))});
        return true;
    }
    void resize(uint64_t id, uint16_t c, uint16_t r) override { record("resize", {int64_t(id), c, r}); }
    void setCellPixels(uint64_t id, uint16_t w, uint16_t h) override { record("setCellPixels", {int64_t(id), w, h}); }
    void setTheme(uint64_t id, const wire::TerminalTheme &) override { record("setTheme", {int64_t(id)}); }
    void setAway(uint64_t id, bool away) override { record("setAway", {int64_t(id), away}); }
    std::optional<Bytes> redrawNow(uint64_t id) override
    {
        record("redrawNow", {int64_t(id)});
        return redraw;
    }
    void scroll(uint64_t id, int32_t d) override { record("scroll", {int64_t(id), d}); }
    std::optional<Bytes> scrollNow(uint64_t id, int32_t d) override
    {
        record("scrollNow", {int64_t(id), d});
        return scrollFrame;
    }

    QCoro::Task<void> answerHostKey(uint64_t requestId, bool accept) override
    {
        hostKeyAnswers.emplace_back(requestId, accept);
        co_return;
    }
    QCoro::Task<void> answerPrompts(uint64_t requestId, std::optional<std::vector<std::string>> answers) override
    {
        promptAnswers.emplace_back(requestId, std::move(answers));
        co_return;
    }
    QCoro::Task<void> answerDeviceSign(uint64_t requestId, std::optional<Bytes> signature) override
    {
        record("answerDeviceSign", {int64_t(requestId), signature.has_value()});
        co_return;
    }

    bool asksSecret(uint64_t) override { return secretAsked; }
    std::optional<std::string> typedCommand(uint64_t) override { return typed; }
    std::optional<std::string> reportedFolder(uint64_t) override { return folder; }
    std::optional<std::string> selectionText(uint64_t) override { return selection; }
    std::optional<std::string> linkAt(uint64_t, uint16_t col, uint16_t row) override
    {
        record("linkAt", {col, row});
        auto it = links.find({col, row});
        if (it == links.end()) return std::nullopt;
        return it->second;
    }
    std::optional<wire::ShellCommand> lastCommand(uint64_t id) override
    {
        record("lastCommand", {int64_t(id)});
        return std::nullopt;
    }
    bool hasShellIntegration(uint64_t) override { return true; }
    bool jumpToPrompt(uint64_t, bool) override { return true; }
    std::optional<wire::ShellCommand> commandAt(uint64_t, uint16_t) override { return std::nullopt; }
    std::optional<std::string> commandOutputAt(uint64_t, uint16_t) override { return std::nullopt; }
    bool selectCommandOutput(uint64_t, uint16_t) override { return true; }

    void selectStart(uint64_t, uint16_t col, uint16_t row, bool right, uint8_t mode) override
    {
        record("selectStart", {col, row, right, mode});
    }
    void selectUpdate(uint64_t, uint16_t col, uint16_t row, bool right) override
    {
        record("selectUpdate", {col, row, right});
    }
    void selectClear(uint64_t) override { record("selectClear", {}); }
    void selectAll(uint64_t) override { record("selectAll", {}); }

    wire::PasteCheck checkPaste(const std::string &) override { return pasteCheck; }
    wire::PasteCheck checkPasteFor(uint64_t, const std::string &) override { return pasteCheck; }
    std::string pasteWithoutHidden(const std::string &text) override
    {
        // Drops zero-width spaces (U+200B) as the core drops hidden characters.
        std::string out;
        const std::string zwsp = "\xE2\x80\x8B";
        for (size_t i = 0; i < text.size();) {
            if (text.compare(i, zwsp.size(), zwsp) == 0) i += zwsp.size();
            else out += text[i++];
        }
        return out;
    }
    std::optional<wire::Warning> checkCommandFor(uint64_t, const std::string &) override { return commandWarning; }
    std::optional<wire::InputLine> inputLine(uint64_t) override { return line; }

private:
    void record(std::string op, std::vector<int64_t> args) { calls.push_back({std::move(op), std::move(args), {}}); }
    Events opened(std::string op, std::vector<int64_t> args)
    {
        record(std::move(op), std::move(args));
        stream = Events();
        return stream;
    }
};
