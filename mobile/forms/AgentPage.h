#pragma once

#include "mobile/forms/PagesKit.h"
#include "mobile/forms/PagesTexts.h"

#include <optional>

namespace vault {
class SshSettings;
}

namespace mobile::forms {

// Agent forwarding of a host or group: whether the server may use the user's keys, which keys it
// is offered and whether each use is confirmed. Edits the draft's three fields in place; where the
// groups set nothing, the default is stored as none so that the item keeps following its groups.
class AgentPage final : public SettingsPage {
    Q_OBJECT

public:
    struct Inherited {
        std::optional<bool> forwarding;
        std::optional<bool> allKeys;
        std::optional<bool> confirm;
    };

    AgentPage(const QString &language, vault::SshSettings &ssh, Inherited inherited, std::function<void()> onChanged,
              QWidget *parent = nullptr);

    // The values in force: own, else the groups', else off, off and on.
    bool forwardingOn() const;
    bool allKeysOn() const;
    bool confirmOn() const;

protected:
    std::vector<QWidget *> build() override;

private:
    void set(const std::function<void()> &change, bool haptic = true);

    PagesTexts _t;
    vault::SshSettings &_ssh;
    Inherited _inherited;
    std::function<void()> _onChanged;
};

} // namespace mobile::forms
