#pragma once

#include "terminal/InputGuard.h"
#include "terminal/session/SessionDelegate.h"

#include "core_api/wire/records/ProtectRecords.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace terminal {

// What the creator of a session plugs into it; every hook may be left empty. The session only
// calls them.
struct SessionHooks {
    std::shared_ptr<SessionDelegate> delegate;
    // Asks before input goes to a production host, and before a paste that the check flags.
    InputGuard::ConfirmHook confirmInput;
    // Asks whether the program may put this text on the clipboard.
    std::function<QCoro::Task<bool>(QString text, wire::PasteCheck check)> clipboardQuestion;
    // The vault that keeps an accepted server key of this hop.
    std::function<QString(const QString &host, int port)> vaultForHop;
    // The reason shown when a device key signs in ("Sign in to " and the login by default).
    std::function<QString(const QString &login)> signReason;
    // Signs a device-key request and answers the core (terminal.answerDeviceSign).
    std::function<void(uint64_t requestId, const QString &keyRef, const QByteArray &data, const QString &reason)>
        deviceSign;

    std::function<void(const QString &text, bool typed)> onCommand;
    std::function<void(const QString &title, const QString &body)> onNotice;
    std::function<void()> onOutput;
    std::function<void()> onBell;
    std::function<void(std::optional<QString> command, std::optional<int> exitCode, std::chrono::milliseconds duration)>
        onCommandEnded;
    std::function<void()> onProgramStatus;
    std::function<void(int cols, int rows)> onResize;

    // The write path: bytes typed, a line whose Enter may be held back (true holds it), input
    // refused on a shared terminal.
    std::function<void(const QByteArray &bytes)> onTyped;
    std::function<bool(const QString &line)> onReturn;
    std::function<void()> onBlockedInput;

    // The view's: a click on a file link, and a paste the application may take over (files on
    // the clipboard); true means handled.
    std::function<void(const QString &path)> onFileLink;
    std::function<QCoro::Task<std::optional<bool>>()> onPaste;

    // Each runs once when the session is disposed.
    std::vector<std::function<void()>> onDispose;
};

// The session's settings as its creator fills them from device and host choices.
struct SessionSettings {
    // Alt sends an ESC prefix (the Linux terminals' convention, so on by default).
    bool optionIsMeta = true;
    // Alt with a digit key gives F1 … F10.
    bool optionFKeys = false;
    bool backspaceCtrlH = false;
    bool bellSound = true;
    bool watchCommands = false;
    bool production = false;
    bool broadcastProduction = false;
    QStringList productionNames;
    std::optional<QString> knownHostVault;
    std::optional<QString> startCommand;
    // Writes are refused (a shared terminal whose control lies elsewhere).
    bool inputBlocked = false;
};

} // namespace terminal
