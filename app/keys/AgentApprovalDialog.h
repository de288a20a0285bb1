#pragma once

#include "app/keys/SshAgentService.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace kit {
class ArmWhenSeen;
class PrimaryButton;
} // namespace kit

namespace keys {

// The question before a program signs with a vault key: who asks, for which key and what for, and
// what allowing means for the next requests. Allow is armed half a second after the dialog shows
// and then asks the owner's confirmation (onAllow); only a confirmed Allow closes it with true.
// Deny closes it with false at any time. It keeps no timer: the agent ends an unanswered request
// and its owner then removes the dialog.
class AgentApprovalDialog final : public QWidget {
    Q_OBJECT

public:
    AgentApprovalDialog(const app::AgentApproval &approval, bool touch, std::function<QCoro::Task<bool>()> onAllow,
                        const QString &language, int width = 500, QWidget *parent = nullptr);

    // The policy line under the details, as the request's policy, lock and scope say.
    static QString policyLine(const app::AgentApproval &approval, const QString &language);
    bool busy() const { return _busy; }

private:
    QCoro::Task<void> allow();
    void refresh();

    std::function<QCoro::Task<bool>()> _onAllow;
    kit::ArmWhenSeen *_arm = nullptr;
    kit::PrimaryButton *_allow = nullptr;
    bool _busy = false;
};

// Shows the dialog over `window` as a modal that neither a click outside nor Escape closes;
// `closer` receives the way to remove it from outside. Answers true or false, or none when it was
// removed.
QCoro::Task<std::optional<bool>> askApproval(QWidget *window, uint64_t requestId, app::AgentApproval approval,
                                             bool touch, std::function<QCoro::Task<bool>()> onAllow,
                                             std::function<void(std::function<void()>)> closer, QString language);

// The alert that another program changed the agent's choices file, so the safe choices stand;
// completes when it is closed.
QCoro::Task<void> tellRulesTampered(QWidget *window, QString language);

} // namespace keys
