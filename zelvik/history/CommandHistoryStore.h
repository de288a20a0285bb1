#pragma once

// The command history of this device: one text (the app's JSON list of entries), kept in
// "commands.db" in the folder the app names, sealed under the store's own key (derived from this
// device's local key); what it promises is SealedTextStore's.

#include "zelvik/vault/SealedTextStore.h"

namespace zelvik::history {

class CommandHistoryStore final : public vault::SealedTextStore {
public:
    static constexpr const char *kStoreName = "command-history";
    static constexpr const char *kFileName = "commands.db";

    CommandHistoryStore(const std::filesystem::path &folder, vault::SealedBox box)
        : SealedTextStore(folder, {kFileName, "history", "commands", "command history"}, std::move(box))
    { }
};

} // namespace zelvik::history
