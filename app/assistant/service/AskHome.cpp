#include "app/assistant/service/AskHome.h"

#include "app/sessions/Tabs.h"
#include "app/sessions/VaultPart.h"
#include "assist/AskCache.h"
#include "assist/BundledLibrary.h"
#include "core_api/modules/Protect.h"
#include "data/vault/Host.h"
#include "data/vault/OsChoice.h"

#include <QDebug>
#include <QPointer>

namespace assistant {

namespace {

// The core's command guard, in its English title; the screens show it in the user's language.
std::optional<QString> coreWarning(const QString &line)
{
    try {
        if (auto w = core::protect::checkCommand(line.toStdString())) return QString::fromStdString(w->title);
    } catch (...) { }
    return std::nullopt;
}

QCoro::Task<void> loadQuietly(QPointer<AskHome> home, QString language)
{
    if (!home) co_return;
    try {
        co_await home->assistant().load(language);
    } catch (const std::exception &error) {
        // The first question loads again and answers without the rows that failed.
        qDebug().noquote() << QStringLiteral("Ask examples not loaded: ") + QString::fromUtf8(error.what());
    }
}

} // namespace

AskHome::AskHome(assist::ModelCore core, assist::AssistLibrary library, assist::CommandAssistant::WarnFor warnFor,
                 std::shared_ptr<assist::AskCache> cache, assist::OwnOnDeviceModel::AssetReader assets, QObject *parent)
    : QObject(parent), _store(std::make_unique<assist::OwnModelStore>(std::move(core))),
      _model(std::make_unique<assist::OwnOnDeviceModel>(*_store, std::move(assets))),
      _assistant(
          std::make_unique<assist::CommandAssistant>(std::move(warnFor), *_model, std::move(library), std::move(cache)))
{
    // A model downloaded or deleted anywhere (the settings row, an Ask screen) is asked about
    // afresh at the next request, not answered from what was remembered before.
    connect(_store.get(), &assist::OwnModelStore::changed, this, [this] {
        const assist::OwnModelState state = _store->state();
        if (state == assist::OwnModelState::ready || state == assist::OwnModelState::missing) _assistant->refresh();
    });
}

AskHome::~AskHome() = default;

AskHome &AskHome::of(QObject &owner)
{
    return app::vaultPart<AskHome>(owner, [] {
        return new AskHome(assist::ModelCore::core(), assist::exampleLibrary(), coreWarning, nullptr, {});
    });
}

void AskHome::loadAhead(const QString &language) { loadQuietly(this, language); }

QCoro::Task<void> AskHome::closeWithVault()
{
    // The controller that owns this home waits for the close before it goes.
    assist::AskCache &cache = _assistant->cache();
    co_await cache.close();
}

std::optional<vault::ServerOs> paneOs(const app::TerminalPane &pane)
{
    if (!pane.host()) return vault::ServerOs::local();
    return vault::OsChoice::osShown(pane.host()->osChoice, pane.host()->os);
}

} // namespace assistant
