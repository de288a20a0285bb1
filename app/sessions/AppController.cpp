#include "app/sessions/AppController.h"

#include "app/sessions/alerts/SessionAlerts.h"
#include "app/sessions/tmux/TmuxService.h"
#include "core_api/modules/Secrets.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "data/vault/ZelvikSyncCore.h"

namespace app {

AppController::AppController(vault::AppData &data, std::shared_ptr<vault::SyncCore> syncCore, QObject *parent)
    : QObject(parent), _data(data),
      _sync(new vault::SyncService(data, syncCore ? std::move(syncCore) : std::make_shared<vault::ZelvikSyncCore>(),
                                   this)),
      _alerts(new SessionAlerts({}, _language, this)), _tmux(new TmuxService({}, TmuxCore::zelvik(), this))
{
    _tmux->setAlerts(_alerts);
    _alerts->setTmux(_tmux);
}

AppController::~AppController() = default;

QCoro::Task<void> AppController::endEverything()
{
    _ending = true;
    co_await _alerts->vaultLeft();
    // The controller owns no tabs, detached windows, tunnels, recordings, histories or session
    // alerts yet; each is closed here, in that order, once the controller holds it.
    co_return;
}

void AppController::releaseHeldLogins()
{
    _heldHops.clear();
    // The call cannot fail; nothing waits for it.
    core::secrets::secretsRelease();
}

} // namespace app
