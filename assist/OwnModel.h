#pragma once

#include "assist/Suggestion.h"
#include "core_api/EventStream.h"
#include "core_api/wire/records/AssistModelRecords.h"
#include "core_api/wire/records/CommonRecords.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vault {
class ServerOs;
}

namespace assist {

// The core's on-device model operations as the store and the model use them; by default the
// core module assist_model. Tests hand in a module of their own to drive downloads and answers.
struct ModelCore {
    std::function<QCoro::Task<bool>()> supported;
    std::function<QCoro::Task<wire::AssistModelFile>()> file;
    std::function<QCoro::Task<wire::AssistModelStatus>(std::string folder)> status;
    std::function<core::EventStream<wire::AssistModelProgress>(std::string folder)> download;
    std::function<QCoro::Task<void>()> cancelDownload;
    std::function<QCoro::Task<uint64_t>(std::string folder)> remove;
    std::function<QCoro::Task<void>(std::vector<uint8_t> commands, std::vector<std::vector<uint8_t>> pages)> init;
    std::function<QCoro::Task<bool>()> loaded;
    std::function<QCoro::Task<void>(std::string folder)> load;
    std::function<core::EventStream<wire::AssistModelEvent>(std::string language, wire::ServerOsInfo os,
                                                            std::string request, uint64_t limit)>
        suggest;
    std::function<QCoro::Task<void>()> cancel;

    static ModelCore core();
};

enum class OwnModelState { missing, partial, ready, downloading, unsupported };

// Whether the on-device model can run here and how much of it is on disk, and its download. On a
// machine where the core has no model the state is unsupported and nothing else happens.
class OwnModelStore final : public QObject {
    Q_OBJECT

public:
    explicit OwnModelStore(ModelCore core = ModelCore::core(), std::optional<QString> folder = std::nullopt,
                           QObject *parent = nullptr);
    ~OwnModelStore() override;

    OwnModelState state() const { return _state; }
    uint64_t have() const { return _have; }
    uint64_t size() const { return _size; }
    uint64_t needed() const { return _needed; }
    bool spaceOk() const { return _spaceOk; }
    const QString &modelId() const { return _modelId; }
    const std::optional<QString> &error() const { return _error; }
    bool read() const { return _read; }
    const ModelCore &core() const { return _core; }

    // The model's folder: "ask-model" in the application-support folder.
    QString dir() const;
    QCoro::Task<void> refresh();
    QCoro::Task<void> ensureRead();
    QCoro::Task<void> download();
    QCoro::Task<void> cancel();
    // The bytes freed, 0 when the core could not delete.
    QCoro::Task<uint64_t> remove();

Q_SIGNALS:
    void changed();

private:
    ModelCore _core;
    std::optional<QString> _folder;
    OwnModelState _state = OwnModelState::missing;
    uint64_t _have = 0;
    uint64_t _size = 0;
    uint64_t _needed = 0;
    bool _spaceOk = true;
    QString _modelId;
    std::optional<QString> _error;
    bool _read = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The assistant's model: hands the example data to the core once, loads the model and streams
// one request's items. Its failures carry the core's message.
class OwnOnDeviceModel final {
public:
    // Reads the asset files the core's model is given; by default from the app's assets.
    using AssetReader = std::function<std::optional<std::vector<uint8_t>>(const QString &name)>;

    explicit OwnOnDeviceModel(OwnModelStore &store, AssetReader assets = {});

    OwnModelStore &store() const { return _store; }
    QCoro::Task<ModelAvailability> availability();
    // Never fails.
    QCoro::Task<void> prewarm();
    // The JSON answer of the first four items, each handed to `onItem` as it comes.
    QCoro::Task<QString> streamRequest(QString language, std::function<void(QString, QString)> onItem,
                                       std::optional<vault::ServerOs> os, QString request);
    // Never fails.
    QCoro::Task<void> cancel();

private:
    QCoro::Task<void> ready();

    OwnModelStore &_store;
    AssetReader _assets;
    bool _handedOver = false;
};

} // namespace assist
