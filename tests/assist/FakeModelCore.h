#pragma once

// A core module for the on-device model that the test drives: what it supports, what is on disk,
// and the events of each answer and download, pushed by the test.
#include "assist/OwnModel.h"

#include <memory>
#include <vector>

namespace testing_support {

struct FakeModelCore {
    bool supported = true;
    std::string state = "ready";
    uint64_t size = 950'000'000;
    bool loadFails = false;
    int cancels = 0;
    int downloads = 0;
    std::vector<std::string> requests;
    std::vector<core::EventStream<wire::AssistModelEvent>> answers;
    std::vector<core::EventStream<wire::AssistModelProgress>> progress;

    assist::ModelCore module()
    {
        assist::ModelCore c;
        c.supported = [this]() -> QCoro::Task<bool> { co_return supported; };
        c.file = [this]() -> QCoro::Task<wire::AssistModelFile> {
            wire::AssistModelFile f;
            f.text1 = "test-model-1";
            f.sizeBytes = size;
            co_return f;
        };
        c.status = [this](std::string) -> QCoro::Task<wire::AssistModelStatus> {
            wire::AssistModelStatus s;
            s.state = state;
            s.enoughSpace = true;
            s.haveBytes = state == "ready" ? size : 0;
            co_return s;
        };
        c.download = [this](std::string) {
            ++downloads;
            progress.emplace_back();
            return progress.back();
        };
        c.cancelDownload = []() -> QCoro::Task<void> { co_return; };
        c.remove = [](std::string) -> QCoro::Task<uint64_t> { co_return uint64_t{0}; };
        c.init = [](std::vector<uint8_t>, std::vector<std::vector<uint8_t>>) -> QCoro::Task<void> { co_return; };
        c.loaded = []() -> QCoro::Task<bool> { co_return false; };
        c.load = [this](std::string) -> QCoro::Task<void> {
            if (loadFails) throw std::runtime_error("the model does not load");
            co_return;
        };
        c.suggest = [this](std::string, wire::ServerOsInfo, std::string request, uint64_t) {
            requests.push_back(request);
            answers.emplace_back();
            return answers.back();
        };
        c.cancel = [this]() -> QCoro::Task<void> {
            ++cancels;
            co_return;
        };
        return c;
    }

    static wire::AssistModelEvent item(const std::string &command, const std::string &explanation)
    {
        wire::AssistModelEventItem e;
        e.field0.command = command;
        e.field0.explanation = explanation;
        return e;
    }
    static wire::AssistModelEvent done() { return wire::AssistModelEventDone{}; }
};

// Assets for the model's hand-over: any bytes will do for a fake core.
inline assist::OwnOnDeviceModel::AssetReader fakeAssets()
{
    return [](const QString &) -> std::optional<std::vector<uint8_t>> { return std::vector<uint8_t>{1, 2, 3}; };
}

} // namespace testing_support
