#include "app/agents/AskHome.h"

#include "app/sessions/Tabs.h"
#include "assist/BundledLibrary.h"
#include "core_api/modules/Protect.h"
#include "data/vault/Host.h"
#include "data/vault/OsChoice.h"

namespace agents {

namespace {

std::unique_ptr<AskHome> &slot()
{
    static std::unique_ptr<AskHome> home;
    return home;
}

// The core's command guard, in its English title; the screens show it in the user's language.
std::optional<QString> coreWarning(const QString &line)
{
    try {
        if (auto w = core::protect::checkCommand(line.toStdString())) return QString::fromStdString(w->title);
    } catch (...) { }
    return std::nullopt;
}

} // namespace

AskHome::AskHome(assist::ModelCore core, assist::AssistLibrary library, assist::CommandAssistant::WarnFor warnFor,
                 std::shared_ptr<assist::AskCache> cache, assist::OwnOnDeviceModel::AssetReader assets)
    : _store(std::make_unique<assist::OwnModelStore>(std::move(core))),
      _model(std::make_unique<assist::OwnOnDeviceModel>(*_store, std::move(assets))),
      _assistant(
          std::make_unique<assist::CommandAssistant>(std::move(warnFor), *_model, std::move(library), std::move(cache)))
{ }

AskHome &AskHome::shared()
{
    auto &home = slot();
    if (!home) home = std::make_unique<AskHome>(assist::ModelCore::core(), assist::exampleLibrary(), coreWarning);
    return *home;
}

void AskHome::setShared(std::unique_ptr<AskHome> home) { slot() = std::move(home); }

std::optional<vault::ServerOs> paneOs(const app::TerminalPane &pane)
{
    if (!pane.host()) return vault::ServerOs::local();
    return vault::OsChoice::osShown(pane.host()->osChoice, pane.host()->os);
}

} // namespace agents
