#include "assist/OwnModel.h"

#include "core_api/modules/AssistModel.h"
#include "data/AppFolders.h"
#include "data/vault/ServerOs.h"

#include <QFile>
#include <QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace assist {

namespace {

// The end of a stream, awaitable once.
class StreamEnd final : public QObject {
    Q_OBJECT
public:
    bool ended = false;
    std::exception_ptr error;
    void end(std::exception_ptr e = nullptr)
    {
        if (ended) return;
        ended = true;
        error = e;
        Q_EMIT finished();
    }
Q_SIGNALS:
    void finished();
};

std::string messageOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

} // namespace

ModelCore ModelCore::core()
{
    namespace m = core::assist_model;
    ModelCore c;
    c.supported = [] { return m::assistModelSupported(); };
    c.file = [] { return m::assistModelFile(); };
    c.status = [](std::string folder) { return m::assistModelStatus(folder); };
    c.download = [](std::string folder) { return m::assistModelDownload(folder, std::nullopt); };
    c.cancelDownload = [] { return m::assistModelCancelDownload(); };
    c.remove = [](std::string folder) { return m::assistModelDelete(folder); };
    c.init = [](std::vector<uint8_t> commands, std::vector<std::vector<uint8_t>> pages) {
        return m::assistModelInit(commands, pages);
    };
    c.loaded = [] { return m::assistModelLoaded(); };
    c.load = [](std::string folder) { return m::assistModelLoad(folder); };
    c.suggest = [](std::string language, wire::ServerOsInfo os, std::string request, uint64_t limit) {
        return m::assistModelSuggest(language, os, request, limit);
    };
    c.cancel = [] { return m::assistModelCancel(); };
    return c;
}

// --- the store ---

OwnModelStore::OwnModelStore(ModelCore core, std::optional<QString> folder, QObject *parent)
    : QObject(parent), _core(std::move(core)), _folder(std::move(folder))
{ }

OwnModelStore::~OwnModelStore() { *_alive = false; }

QString OwnModelStore::dir() const
{
    return _folder ? *_folder : appdata::AppFolders::applicationSupport() + QStringLiteral("/ask-model");
}

QCoro::Task<void> OwnModelStore::refresh()
{
    const auto alive = _alive;
    try {
        const bool supported = co_await _core.supported();
        if (!*alive) co_return;
        if (!supported) {
            _state = OwnModelState::unsupported;
        } else {
            const wire::AssistModelFile file = co_await _core.file();
            if (!*alive) co_return;
            _size = file.sizeBytes;
            _modelId = QString::fromStdString(file.text1);
            if (_state == OwnModelState::downloading) co_return;
            const std::string folder = dir().toStdString();
            const wire::AssistModelStatus status = co_await _core.status(folder);
            if (!*alive) co_return;
            _have = status.haveBytes;
            _needed = status.neededBytes;
            _spaceOk = status.enoughSpace;
            _state = status.state == "ready" ? OwnModelState::ready
                : status.state == "partial"  ? OwnModelState::partial
                                             : OwnModelState::missing;
        }
    } catch (...) {
        if (!*alive) co_return;
        _state = OwnModelState::unsupported;
    }
    _read = true;
    Q_EMIT changed();
}

QCoro::Task<void> OwnModelStore::ensureRead()
{
    if (!_read) co_await refresh();
}

QCoro::Task<void> OwnModelStore::download()
{
    const auto alive = _alive;
    co_await ensureRead();
    if (!*alive || (_state != OwnModelState::missing && _state != OwnModelState::partial)) co_return;
    _error.reset();
    _state = OwnModelState::downloading;
    Q_EMIT changed();
    StreamEnd end;
    core::EventStream<wire::AssistModelProgress> stream;
    try {
        stream = _core.download(dir().toStdString());
    } catch (...) {
        end.end(std::current_exception());
    }
    if (!end.ended)
        stream.listen(
            &end,
            [this, alive, &end](const wire::AssistModelProgress &p) {
                if (!*alive) return end.end();
                _have = p.received;
                if (p.total > 0) _size = p.total;
                if (!p.finished) {
                    Q_EMIT changed();
                    return;
                }
                _error = p.error ? std::optional(QString::fromStdString(*p.error)) : std::nullopt;
                end.end();
            },
            [&end](std::exception_ptr e) { end.end(e); }, [&end] { end.end(); });
    if (!end.ended) co_await qCoro(&end, &StreamEnd::finished);
    stream.cancel();
    if (!*alive) co_return;
    _state = OwnModelState::missing;
    if (end.error) {
        _error = QString::fromStdString(messageOf(end.error));
        refresh();
        co_return;
    }
    co_await refresh();
}

QCoro::Task<void> OwnModelStore::cancel()
{
    if (_state != OwnModelState::downloading) co_return;
    try {
        co_await _core.cancelDownload();
    } catch (...) { }
}

QCoro::Task<uint64_t> OwnModelStore::remove()
{
    const auto alive = _alive;
    co_await cancel();
    uint64_t freed = 0;
    try {
        const std::string folder = dir().toStdString();
        freed = co_await _core.remove(folder);
    } catch (...) {
        freed = 0;
    }
    if (!*alive) co_return freed;
    _error.reset();
    co_await refresh();
    co_return freed;
}

// --- the model ---

OwnOnDeviceModel::OwnOnDeviceModel(OwnModelStore &store, AssetReader assets) : _store(store), _assets(std::move(assets))
{
    if (!_assets)
        _assets = [](const QString &name) -> std::optional<std::vector<uint8_t>> {
            QFile file(QStringLiteral(":/assets/tldr/") + name);
            if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
            const QByteArray bytes = file.readAll();
            return std::vector<uint8_t>(bytes.begin(), bytes.end());
        };
}

QCoro::Task<void> OwnOnDeviceModel::ready()
{
    const ModelCore &core = _store.core();
    if (!_handedOver) {
        auto commands = _assets(QStringLiteral("commands.json.gz"));
        if (!commands) throw std::runtime_error("the command data is not in this build");
        std::vector<std::vector<uint8_t>> pages;
        for (const char *language : {"en", "it", "fr", "es"}) {
            auto page = _assets(QStringLiteral("tldr-%1.json.gz").arg(QLatin1String(language)));
            if (!page) throw std::runtime_error("the example data is not in this build");
            pages.push_back(std::move(*page));
        }
        auto handOver = core.init(std::move(*commands), std::move(pages));
        co_await handOver;
        _handedOver = true;
    }
    if (co_await core.loaded()) co_return;
    const std::string folder = _store.dir().toStdString();
    co_await core.load(folder);
}

QCoro::Task<ModelAvailability> OwnOnDeviceModel::availability()
{
    co_await _store.refresh();
    if (_store.state() == OwnModelState::unsupported) co_return ModelAvailability{false, QStringLiteral("platform")};
    if (_store.state() != OwnModelState::ready) co_return ModelAvailability{false, QStringLiteral("model_missing")};
    try {
        co_await ready();
    } catch (...) {
        co_return ModelAvailability{false, QStringLiteral("model_error")};
    }
    co_return ModelAvailability{true, {}};
}

QCoro::Task<void> OwnOnDeviceModel::prewarm()
{
    try {
        co_await ready();
    } catch (...) { }
}

QCoro::Task<void> OwnOnDeviceModel::cancel()
{
    try {
        co_await _store.core().cancel();
    } catch (...) { }
}

QCoro::Task<QString> OwnOnDeviceModel::streamRequest(QString language, std::function<void(QString, QString)> onItem,
                                                     std::optional<vault::ServerOs> os, QString request)
{
    co_await ready();
    wire::ServerOsInfo info;
    info.family = "linux";
    if (os) {
        info.family = os->family.toStdString();
        info.id = os->id.toStdString();
        info.name = os->name.toStdString();
        info.version = os->version.toStdString();
        info.kernel = os->kernel.toStdString();
        info.shell = os->shell.toStdString();
        info.pm = os->pm.toStdString();
    }
    const bool ours = language == QLatin1String("en") || language == QLatin1String("it") ||
        language == QLatin1String("fr") || language == QLatin1String("es");
    auto stream = _store.core().suggest(ours ? language.toStdString() : "en", info, request.toStdString(), 20000);
    auto items = std::make_shared<nlohmann::json>(nlohmann::json::array());
    StreamEnd end;
    stream.listen(
        &end,
        [items, onItem, &end](const wire::AssistModelEvent &event) {
            if (end.ended) return;
            if (const auto *item = std::get_if<wire::AssistModelEventItem>(&event)) {
                if (items->size() >= 4) return;
                items->push_back({{"command", item->field0.command}, {"explanation", item->field0.explanation}});
                if (onItem)
                    onItem(QString::fromStdString(item->field0.command),
                           QString::fromStdString(item->field0.explanation));
            } else if (std::holds_alternative<wire::AssistModelEventDone>(event)) {
                end.end();
            } else if (const auto *failed = std::get_if<wire::AssistModelEventFailed>(&event)) {
                end.end(std::make_exception_ptr(std::runtime_error(failed->field0)));
            }
        },
        [&end](std::exception_ptr e) { end.end(e); }, [&end] { end.end(); });
    if (!end.ended) co_await qCoro(&end, &StreamEnd::finished);
    stream.cancel();
    if (end.error) std::rethrow_exception(end.error);
    co_return QString::fromStdString(nlohmann::json{{"suggestions", *items}}.dump());
}

} // namespace assist

#include "OwnModel.moc"
