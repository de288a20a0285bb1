#pragma once

#include "core_api/wire/records/CommonRecords.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace terminal {

// An unknown or changed server key, as the user is asked about it; an accepted key is kept as a
// known host in `vault`.
struct HostKeyQuestion {
    QString host;
    int port = 0;
    QString algorithm;
    QString fingerprint;
    QString openssh;
    QString vault;
};

// A keyboard-interactive login prompt of the server or of a jump host on the way.
struct PromptQuestion {
    QString name;
    QString instructions;
    std::vector<wire::PromptItem> prompts;
    QString origin;
    bool viaJump = false;
};

// Answers a session's questions for the user; the application controller shows one dialog at a
// time. No answer (nullopt) counts as a refusal.
class SessionDelegate {
public:
    virtual ~SessionDelegate() = default;
    virtual QCoro::Task<std::optional<bool>> trustHostKey(HostKeyQuestion question) = 0;
    virtual QCoro::Task<std::optional<QStringList>> answerPrompts(PromptQuestion question) = 0;
};

} // namespace terminal
