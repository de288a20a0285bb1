#pragma once

// The tunnel wizard: a port rule made in three steps (what it does, which server carries it,
// which ports), stored only when the last step finishes, and opened at once when asked. The rule
// functions both tunnels pages share sit here too: the example rules, the kind's words and the
// copy of a rule.

#include "data/vault/PortRule.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace vault {
class AppData;
class Host;
} // namespace vault
namespace kit {
class ButtonFrame;
}

namespace tunnels {

class TunnelTexts;

// A new rule of that kind for that host with the kind's example addresses and ports.
vault::PortRule tunnelExample(vault::ForwardKind kind, std::optional<QString> hostId = std::nullopt);

struct TunnelKindWords {
    QString title;
    QString text;
    QString example;
};
TunnelKindWords tunnelKindWords(const TunnelTexts &t, vault::ForwardKind kind);

// Stores a copy of the rule under a new id, its label passed through copyName (an empty label
// stays empty), tells the vault data and answers the copy.
std::shared_ptr<vault::PortRule> duplicateRule(vault::AppData &data, const vault::PortRule &rule,
                                               const std::function<QString(const QString &)> &copyName);

// The hosts the wizard offers: SSH hosts of the vault scope that have an address, in list order.
std::vector<std::shared_ptr<vault::Host>> wizardHosts(const vault::AppData &data);

// What the wizard has built so far, apart from its screen.
struct TunnelWizardState {
    int step = 0;
    vault::PortRule rule = tunnelExample(vault::ForwardKind::local);
    bool startNow = true;

    // Another kind: its example, keeping the host and the label.
    void chooseKind(vault::ForwardKind kind);
    bool ready(const vault::AppData &data) const;
    // The label an unnamed rule gets: the kind's title and the bind port.
    void nameIfUnnamed(const TunnelTexts &t);
    // The route the last step shows, with the rule's own bind port.
    QString route(const vault::AppData &data, const QString &language) const;
};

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
