#pragma once

// The desktop's tunnel wizard: a port rule made in three steps (what it does, which server
// carries it, which ports), stored only when the last step finishes, and opened at once when
// asked. What it builds apart from its screen is the service's (TunnelRules.h), which the phone's
// wizard sheet follows too.

#include "app/tunnels/service/TunnelRules.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace vault {
class AppData;
}
namespace kit {
class ButtonFrame;
}

namespace tunnels {

struct WizardMade {
    std::shared_ptr<vault::PortRule> rule;
    bool startNow = true;
};
struct WizardSkipped { };
using WizardResult = std::variant<WizardMade, WizardSkipped>;

// The dialog's content (element key "tunnel-wizard"); it closes its dialog with its result.
class TunnelWizard final : public QWidget {
    Q_OBJECT

public:
    using Sink = std::shared_ptr<std::optional<WizardResult>>;
    // The result also goes to the sink, which outlives the dialog's content.
    TunnelWizard(vault::AppData &data, QString language, Sink sink = nullptr, QWidget *parent = nullptr);

    const TunnelWizardState &state() const { return _state; }
    // The result the dialog closed with, once it closed with one.
    const std::optional<WizardResult> &result() const { return _result; }
    std::vector<QWidget *> actions() const;

private:
    void rebuild();
    QWidget *chips();
    QWidget *kindStep();
    QWidget *serverStep();
    QWidget *portsStep();
    void refreshButtons();
    void advance();
    void finish(std::optional<WizardResult> result);

    vault::AppData &_data;
    QString _language;
    TunnelWizardState _state;
    std::optional<WizardResult> _result;
    Sink _sink;
    QWidget *_body = nullptr;
    kit::ButtonFrame *_skip = nullptr;
    kit::ButtonFrame *_back = nullptr;
    kit::ButtonFrame *_next = nullptr;
    QWidget *_route = nullptr;
};

// Opens the wizard as a dialog over the opener; none when it was dismissed or cancelled.
QCoro::Task<std::optional<WizardResult>> showTunnelWizard(QWidget *opener, vault::AppData &data, QString language);

} // namespace tunnels
