// The command history's store held in memory, keeping what the history asked of it.
#pragma once

#include "app/connections/tools/CommandHistory.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::test {

struct MemoryHistoryStore {
    std::optional<std::string> text;
    std::vector<std::string> saves;
    int wipes = 0;
    bool failOpen = false;

    app::CommandHistoryStore store()
    {
        app::CommandHistoryStore s;
        s.open = [this](QString) -> QCoro::Task<void> {
            if (failOpen) throw std::runtime_error("no keyring");
            co_return;
        };
        s.load = [this]() -> QCoro::Task<std::optional<std::string>> {
            const std::optional<std::string> stored = text;
            co_return stored;
        };
        s.save = [this](std::string json) -> QCoro::Task<void> {
            saves.push_back(json);
            text = json;
            co_return;
        };
        s.wipe = [this]() -> QCoro::Task<void> {
            ++wipes;
            text.reset();
            co_return;
        };
        return s;
    }
};

} // namespace qv::test
