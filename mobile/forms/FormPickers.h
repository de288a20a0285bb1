#pragma once

#include "data/vault/ServerOs.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace app {
class OpenVault;
}
namespace vault {
class AppData;
class Identity;
} // namespace vault

namespace mobile::forms {

// The pickers that the phone host and group forms push on their sheet's navigator. Each pushes
// its page over the context's navigator and reports the choice through its callback, which the
// form runs inside its edit (so the form is marked edited); the page then closes.

// A key's name: its label, else "Unnamed key".
QString keyName(const vault::AppData &data, const QString &language, const std::optional<QString> &keyId);

struct KeyChoice {
    std::shared_ptr<vault::Identity> inherited; // the login the item would inherit, or none
    bool keyMode = true;                        // false for Telnet: saved logins only
    bool ownLogin = false;                      // the item has a login of its own
    std::optional<QString> vaultId;
    std::optional<QString> keyId;
    std::optional<QString> loginId;
};

void pickKey(QWidget *context, app::OpenVault &app, const KeyChoice &choice,
             std::function<void(std::optional<QString>)> keyChosen, std::function<void(QString)> loginChosen);
void pickGroup(QWidget *context, app::OpenVault &app, std::optional<QString> vaultId, std::optional<QString> groupId,
               std::function<void(std::optional<QString>)> chosen);
void pickSystem(QWidget *context, app::OpenVault &app, std::optional<QString> osChoice,
                std::optional<vault::ServerOs> detected, std::function<void(std::optional<QString>)> chosen);
// The environment the item would follow: the first tag set on the group or a group above it.
std::optional<QString> inheritedEnvironment(const vault::AppData &data, const std::optional<QString> &groupId);
void pickEnvironment(QWidget *context, app::OpenVault &app, std::optional<QString> groupId,
                     std::optional<QString> environment, std::function<void(std::optional<QString>)> chosen);
// The vault's name as forms show it; empty when the vault is not listed.
QString vaultLabel(app::OpenVault &app, const std::optional<QString> &vaultId);
void pickVault(QWidget *context, app::OpenVault &app, std::optional<QString> vaultId,
               std::function<void(std::optional<QString>)> chosen);
// A device found on the local network: its name, address and port.
struct FoundDevice {
    QString name;
    QString host;
    int port = 22;
};
// The nearby search in a sheet of its own over the context's window: it scans when it opens;
// chosen runs only when a device was tapped, after the sheet has closed.
void findNearby(QWidget *context, app::OpenVault &app, std::function<void(FoundDevice)> chosen);

} // namespace mobile::forms
