#pragma once

#include "data/vault/AppData.h"
#include "data/vault/ModelStore.h"

#include <stdexcept>

// A store that records what the model asks of it and fails writes on request.
class FakeStore final : public vault::ModelStore {
public:
    int saves = 0;
    int failuresLeft = 0;
    int forgets = 0;
    int restores = 0;

    QCoro::Task<void> load(vault::AppData &) override { co_return; }
    QCoro::Task<void> save(vault::AppData &) override
    {
        ++saves;
        if (failuresLeft > 0) {
            --failuresLeft;
            throw std::runtime_error("disk full");
        }
        co_return;
    }
    QCoro::Task<void> reload(vault::AppData &) override { co_return; }
    QCoro::Task<void> forgetSecrets(vault::AppData &) override
    {
        if (!aside) ++forgets;
        aside = true;
        co_return;
    }
    QCoro::Task<void> restoreSecrets(vault::AppData &) override
    {
        if (aside) ++restores;
        aside = false;
        co_return;
    }
    bool aside = false;
};
