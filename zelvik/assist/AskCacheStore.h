#pragma once

// The assistant's answer cache on this device: one text (the app's JSON of cached answers), kept
// in "ask.db" in the folder the app names, sealed under the store's own key (derived from this
// device's local key, store "ask"); what it promises is SealedTextStore's.

#include "zelvik/vault/SealedTextStore.h"

namespace zelvik::assist {

class AskCacheStore final : public vault::SealedTextStore {
public:
    static constexpr const char *kStoreName = "ask";
    static constexpr const char *kFileName = "ask.db";

    AskCacheStore(const std::filesystem::path &folder, vault::SealedBox box)
        : SealedTextStore(folder, {kFileName, "answers", "answers", "answer cache"}, std::move(box))
    { }
};

} // namespace zelvik::assist
