// SessionCore over the core library's typed bindings: each call is the one operation it names.
#include "terminal/session/SessionCore.h"

#include "core_api/modules/Mosh.h"
#include "core_api/modules/Protect.h"
#include "core_api/modules/Protocols.h"
#include "core_api/modules/Recording.h"
#include "core_api/modules/Serial.h"
#include "core_api/modules/Share.h"
#include "core_api/modules/Shell.h"
#include "core_api/modules/Terminal.h"
#include "core_api/modules/Tmux.h"

namespace terminal {
namespace {

namespace t = core::terminal;

class ZelvikSessionCore final : public SessionCore {
public:
    uint64_t newSessionId() override { return t::newSessionId(); }

    Events openLocal(uint64_t id, uint16_t cols, uint16_t rows, bool watch) override
    {
        return t::openLocal(id, cols, rows, watch);
    }
    Events openSsh(uint64_t id, const wire::SshOpenOptions &o) override { return t::openSsh(id, o); }
    Events openMosh(uint64_t id, const wire::MoshOpenOptions &o) override { return core::mosh::openMosh(id, o); }
    Events openTelnet(uint64_t id, const wire::TelnetOpenOptions &o) override
    {
        return core::protocols::openTelnet(id, o);
    }
    Events openSerial(uint64_t id, const wire::SerialOpenOptions &o) override
    {
        return core::serial::openSerial(id, o);
    }
    Events openTmuxPane(uint64_t id, uint64_t tmuxId, uint32_t pane) override
    {
        return core::tmux::tmuxPaneOpen(id, tmuxId, pane);
    }
    Events openShared(uint64_t id) override { return core::share::shareGuestOpen(id); }
    Events openRecording(uint64_t id, const std::string &recording) override
    {
        return core::recording::playerOpen(id, recording);
    }

    void close(uint64_t id) override { t::terminalClose(id); }
    void write(uint64_t id, const Bytes &bytes) override { t::terminalWrite(id, bytes); }
    bool writeSecret(uint64_t id, const std::string &secret, const Bytes &suffix) override
    {
        return t::terminalWriteSecret(id, secret, suffix);
    }
    void resize(uint64_t id, uint16_t cols, uint16_t rows) override { t::terminalResize(id, cols, rows); }
    void setCellPixels(uint64_t id, uint16_t w, uint16_t h) override { t::terminalSetCellPixels(id, w, h); }
    void setTheme(uint64_t id, const wire::TerminalTheme &theme) override { t::terminalSetTheme(id, theme); }
    void setAway(uint64_t id, bool away) override { t::terminalSetAway(id, away); }
    std::optional<Bytes> redrawNow(uint64_t id) override { return t::terminalRedrawNow(id); }
    void scroll(uint64_t id, int32_t delta) override { t::terminalScroll(id, delta); }
    std::optional<Bytes> scrollNow(uint64_t id, int32_t delta) override { return t::terminalScrollNow(id, delta); }

    QCoro::Task<void> answerHostKey(uint64_t requestId, bool accept) override
    {
        return t::answerHostKey(requestId, accept);
    }
    QCoro::Task<void> answerPrompts(uint64_t requestId, std::optional<std::vector<std::string>> answers) override
    {
        return t::answerPrompts(requestId, answers);
    }
    QCoro::Task<void> answerDeviceSign(uint64_t requestId, std::optional<Bytes> signature) override
    {
        return t::answerDeviceSign(requestId, signature);
    }

    bool asksSecret(uint64_t id) override { return t::terminalAsksSecret(id); }
    std::optional<std::string> typedCommand(uint64_t id) override { return t::terminalTypedCommand(id); }
    std::optional<std::string> reportedFolder(uint64_t id) override { return t::terminalReportedFolder(id); }
    std::optional<std::string> selectionText(uint64_t id) override { return t::terminalSelectionText(id); }
    std::optional<std::string> linkAt(uint64_t id, uint16_t col, uint16_t row) override
    {
        return t::terminalLinkAt(id, col, row);
    }
    std::optional<wire::ShellCommand> lastCommand(uint64_t id) override { return core::shell::terminalLastCommand(id); }
    bool hasShellIntegration(uint64_t id) override { return core::shell::terminalHasShellIntegration(id); }
    bool jumpToPrompt(uint64_t id, bool forward) override { return core::shell::terminalJumpToPrompt(id, forward); }
    std::optional<wire::ShellCommand> commandAt(uint64_t id, uint16_t row) override
    {
        return core::shell::terminalCommandAt(id, row);
    }
    std::optional<std::string> commandOutputAt(uint64_t id, uint16_t row) override
    {
        return core::shell::terminalCommandOutputAt(id, row);
    }
    bool selectCommandOutput(uint64_t id, uint16_t row) override
    {
        return core::shell::terminalSelectCommandOutput(id, row);
    }

    void selectStart(uint64_t id, uint16_t col, uint16_t row, bool rightHalf, uint8_t mode) override
    {
        t::terminalSelectStart(id, col, row, rightHalf, mode);
    }
    void selectUpdate(uint64_t id, uint16_t col, uint16_t row, bool rightHalf) override
    {
        t::terminalSelectUpdate(id, col, row, rightHalf);
    }
    void selectClear(uint64_t id) override { t::terminalSelectClear(id); }
    void selectAll(uint64_t id) override { t::terminalSelectAll(id); }

    wire::PasteCheck checkPaste(const std::string &text) override { return core::protect::checkPaste(text); }
    wire::PasteCheck checkPasteFor(uint64_t id, const std::string &text) override
    {
        return core::protect::checkPasteFor(id, text);
    }
    std::string pasteWithoutHidden(const std::string &text) override { return core::protect::pasteWithoutHidden(text); }
    std::optional<wire::Warning> checkCommandFor(uint64_t id, const std::string &command) override
    {
        return core::protect::checkCommandFor(id, command);
    }
    std::optional<wire::InputLine> inputLine(uint64_t id) override { return core::protect::terminalInputLine(id); }
};

} // namespace

std::shared_ptr<SessionCore> SessionCore::zelvik()
{
    static const std::shared_ptr<SessionCore> core = std::make_shared<ZelvikSessionCore>();
    return core;
}

} // namespace terminal
