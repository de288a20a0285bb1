#pragma once

#include "app/keys/views/KeyWaitGate.h"

namespace mobile::keys {

// The phone's notice of vault keys waiting for verification, over the tab area: a band on the
// cell colour with a separator under it, each waiting vault's text and, when the key is a known
// member's, a "Verify" text button under it. Keys: "key-wait-notice", "key-wait-text-" and
// "key-wait-verify-" with the vault id.
class KeyWaitBarPhone final : public ::keys::KeyWaitGate {
    Q_OBJECT

public:
    KeyWaitBarPhone(vault::SyncService &sync, const vault::AppData &data, std::function<QString()> language,
                    QWidget *content, QWidget *parent = nullptr);
};

} // namespace mobile::keys
