#pragma once

#include "assist/CommandAssistant.h"
#include "assist/OwnModel.h"

#include <memory>

namespace app {
class TerminalPane;
}

namespace agents {

// The assistant, its model and the model's store that every Ask screen of the app shares; made on
// first use over the core library, or given by a test.
class AskHome final {
public:
    AskHome(assist::ModelCore core, assist::AssistLibrary library, assist::CommandAssistant::WarnFor warnFor = {},
            std::shared_ptr<assist::AskCache> cache = nullptr, assist::OwnOnDeviceModel::AssetReader assets = {});

    static AskHome &shared();
    // Replaces the shared one (tests); none goes back to the core's.
    static void setShared(std::unique_ptr<AskHome> home);

    assist::OwnModelStore &store() { return *_store; }
    assist::OwnOnDeviceModel &model() { return *_model; }
    assist::CommandAssistant &assistant() { return *_assistant; }

private:
    std::unique_ptr<assist::OwnModelStore> _store;
    std::unique_ptr<assist::OwnOnDeviceModel> _model;
    std::unique_ptr<assist::CommandAssistant> _assistant;
};

// The system the pane's commands are for: the host's chosen or detected one, this machine's for
// the local terminal.
std::optional<vault::ServerOs> paneOs(const app::TerminalPane &pane);

} // namespace agents
