#pragma once

#include "data/vault/ProxySetting.h"
#include "mobile/forms/PagesKit.h"
#include "mobile/forms/PagesTexts.h"

#include <optional>

namespace vault {
class SshSettings;
}

namespace mobile::forms {

// How the first connection leaves the device: as the groups say, directly, or through a SOCKS5 or
// HTTP CONNECT proxy. Edits the draft's proxy in place and reports every change; refuses nothing
// (the form checks the port when it saves).
class ProxyPage final : public SettingsPage {
    Q_OBJECT

public:
    ProxyPage(const QString &language, vault::SshSettings &ssh, std::optional<vault::ProxySetting> inherited,
              std::function<void()> onChanged, QWidget *parent = nullptr);

    // Null follows the groups; otherwise the own proxy takes the kind, keeping what was typed.
    void chooseKind(std::optional<vault::ProxyKind> kind);
    static int defaultPort(vault::ProxyKind kind) { return kind == vault::ProxyKind::http ? 8080 : 1080; }

protected:
    std::vector<QWidget *> build() override;

private:
    void set(const std::function<void()> &change, bool haptic = true, bool structural = true);

    PagesTexts _t;
    vault::SshSettings &_ssh;
    std::optional<vault::ProxySetting> _inherited;
    std::function<void()> _onChanged;
};

} // namespace mobile::forms
