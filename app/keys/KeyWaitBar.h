#pragma once

#include "app/keys/views/KeyWaitGate.h"

namespace keys {

// The desktop notice: a full-width band with a bottom border, one row per waiting vault with a
// key icon in the warning colour, its text, and "Verify" when the key is a known member's.
class KeyWaitBar final : public KeyWaitGate {
    Q_OBJECT

public:
    KeyWaitBar(vault::SyncService &sync, const vault::AppData &data, std::function<QString()> language,
               QWidget *content, QWidget *parent = nullptr);
};

} // namespace keys
