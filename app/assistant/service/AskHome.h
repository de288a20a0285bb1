#pragma once

#include "app/sessions/ClosesWithVault.h"
#include "assist/CommandAssistant.h"
#include "assist/OwnModel.h"

#include <QObject>

#include <memory>

namespace app {
class TerminalPane;
}

namespace assistant {

// The assistant, its model and the model's store that every Ask screen of one open vault shares:
// a child of the vault's controller, made on first use over the core library (or given by a
// test as that child). Leaving the vault closes its answer cache.
class AskHome final : public QObject, public app::ClosesWithVault {
    Q_OBJECT

public:
    AskHome(assist::ModelCore core, assist::AssistLibrary library, assist::CommandAssistant::WarnFor warnFor = {},
            std::shared_ptr<assist::AskCache> cache = nullptr, assist::OwnOnDeviceModel::AssetReader assets = {},
            QObject *parent = nullptr);
    ~AskHome() override;

    // The home of the vault whose lifetime `owner` is, made over the core when it has none.
    static AskHome &of(QObject &owner);
    // Loads the examples and answers now, so that the first question is answered without the
    // wait; a failure is left to the first question.
    void loadAhead(const QString &language);

    assist::OwnModelStore &store() { return *_store; }
    assist::OwnOnDeviceModel &model() { return *_model; }
    assist::CommandAssistant &assistant() { return *_assistant; }

    QCoro::Task<void> closeWithVault() override;

private:
    std::unique_ptr<assist::OwnModelStore> _store;
    std::unique_ptr<assist::OwnOnDeviceModel> _model;
    std::unique_ptr<assist::CommandAssistant> _assistant;
};

// The system the pane's commands are for: the host's chosen or detected one, this machine's for
// the local terminal.
std::optional<vault::ServerOs> paneOs(const app::TerminalPane &pane);

} // namespace assistant
