#pragma once

#include "core_api/EventStream.h"
#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/MoshRecords.h"
#include "core_api/wire/records/ProtectRecords.h"
#include "core_api/wire/records/ProtocolsRecords.h"
#include "core_api/wire/records/SerialRecords.h"
#include "core_api/wire/records/ShellRecords.h"
#include "core_api/wire/records/TerminalRecords.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace terminal {

// The core operations one terminal session and its view use, keyed by the session id. The
// session and the view talk to the core only through this interface: the app uses the core
// library's typed bindings (zelvik()), tests may put a recording double in their place.
class SessionCore {
public:
    using Events = core::EventStream<wire::TerminalEvent>;
    using Bytes = std::vector<uint8_t>;

    virtual ~SessionCore() = default;

    // The bindings of the loaded core library; shared by every session of the process.
    static std::shared_ptr<SessionCore> zelvik();

    virtual uint64_t newSessionId() = 0;

    // Openers: each returns the session's event stream at once.
    virtual Events openLocal(uint64_t id, uint16_t cols, uint16_t rows, bool watchCommands) = 0;
    virtual Events openSsh(uint64_t id, const wire::SshOpenOptions &options) = 0;
    virtual Events openMosh(uint64_t id, const wire::MoshOpenOptions &options) = 0;
    virtual Events openTelnet(uint64_t id, const wire::TelnetOpenOptions &options) = 0;
    virtual Events openSerial(uint64_t id, const wire::SerialOpenOptions &options) = 0;
    virtual Events openTmuxPane(uint64_t id, uint64_t tmuxId, uint32_t pane) = 0;
    virtual Events openShared(uint64_t id) = 0;
    virtual Events openRecording(uint64_t id, const std::string &recordingId) = 0;

    // Session control.
    virtual void close(uint64_t id) = 0;
    virtual void write(uint64_t id, const Bytes &bytes) = 0;
    virtual bool writeSecret(uint64_t id, const std::string &secret, const Bytes &suffix) = 0;
    virtual void resize(uint64_t id, uint16_t cols, uint16_t rows) = 0;
    virtual void setCellPixels(uint64_t id, uint16_t width, uint16_t height) = 0;
    virtual void setTheme(uint64_t id, const wire::TerminalTheme &theme) = 0;
    virtual void setAway(uint64_t id, bool away) = 0;
    virtual std::optional<Bytes> redrawNow(uint64_t id) = 0;
    virtual void scroll(uint64_t id, int32_t delta) = 0;
    virtual std::optional<Bytes> scrollNow(uint64_t id, int32_t delta) = 0;

    // Answers to the session's questions.
    virtual QCoro::Task<void> answerHostKey(uint64_t requestId, bool accept) = 0;
    virtual QCoro::Task<void> answerPrompts(uint64_t requestId, std::optional<std::vector<std::string>> answers) = 0;
    virtual QCoro::Task<void> answerDeviceSign(uint64_t requestId, std::optional<Bytes> signature) = 0;

    // Questions about the screen and the shell.
    virtual bool asksSecret(uint64_t id) = 0;
    virtual std::optional<std::string> typedCommand(uint64_t id) = 0;
    virtual std::optional<std::string> reportedFolder(uint64_t id) = 0;
    virtual std::optional<std::string> selectionText(uint64_t id) = 0;
    virtual std::optional<std::string> linkAt(uint64_t id, uint16_t col, uint16_t row) = 0;
    virtual std::optional<wire::ShellCommand> lastCommand(uint64_t id) = 0;
    virtual bool hasShellIntegration(uint64_t id) = 0;
    virtual bool jumpToPrompt(uint64_t id, bool forward) = 0;
    virtual std::optional<wire::ShellCommand> commandAt(uint64_t id, uint16_t row) = 0;
    virtual std::optional<std::string> commandOutputAt(uint64_t id, uint16_t row) = 0;
    virtual bool selectCommandOutput(uint64_t id, uint16_t row) = 0;

    // Selection, kept by the core.
    virtual void selectStart(uint64_t id, uint16_t col, uint16_t row, bool rightHalf, uint8_t mode) = 0;
    virtual void selectUpdate(uint64_t id, uint16_t col, uint16_t row, bool rightHalf) = 0;
    virtual void selectClear(uint64_t id) = 0;
    virtual void selectAll(uint64_t id) = 0;

    // Paste and command checks.
    virtual wire::PasteCheck checkPaste(const std::string &text) = 0;
    virtual wire::PasteCheck checkPasteFor(uint64_t id, const std::string &text) = 0;
    virtual std::string pasteWithoutHidden(const std::string &text) = 0;
    virtual std::optional<wire::Warning> checkCommandFor(uint64_t id, const std::string &command) = 0;
    virtual std::optional<wire::InputLine> inputLine(uint64_t id) = 0;
};

} // namespace terminal
