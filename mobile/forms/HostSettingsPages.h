#pragma once

#include "app/sessions/Uses.h"
#include "data/vault/EnvVars.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace app {
class OpenVault;
class TerminalLook;
} // namespace app
namespace terminal {
class TerminalTheme;
}
namespace vault {
class AppData;
class Inherited;
class Snippet;
class SshSettings;
} // namespace vault

namespace mobile::forms {

// The value texts of the connection settings that the phone host and group forms show as value
// rows (the item's own value, "From group: " and the inherited one, or the default), the switch
// row of their on/off settings, and the startup command and theme pickers.
class HostSettingsPages final {
public:
    HostSettingsPages() = delete;

    static QString envSummary(const QString &language, const std::optional<vault::EnvVars> &own,
                              const vault::EnvVars &inherited);
    static QString startupSummary(const QString &language, const vault::AppData &data,
                                  const std::optional<QString> &ownId,
                                  const std::shared_ptr<vault::Snippet> &inherited);
    static QString codeAgentSummary(const QString &language, const std::optional<QString> &own,
                                    const std::optional<QString> &inherited);
    static QString proxyRowSummary(const QString &language, const vault::SshSettings &own,
                                   const vault::Inherited &inherited);
    static QString chainSummary(const QString &language, const vault::AppData &data,
                                const std::optional<QStringList> &own, const std::optional<QStringList> &inherited);
    static QString agentSummary(const QString &language, const vault::SshSettings &own,
                                const vault::Inherited &inherited);
    // A known code agent's name ("claude" is "Claude Code"), else the value itself.
    static QString codeAgentName(const QString &value);
    // A snippet's shown name: its label, else its script.
    static QString snippetName(const vault::Snippet &snippet);

    // A row with the label and a switch at its end; turning it plays the selection haptic.
    static QWidget *switchRow(const QString &key, const QString &label, std::function<void(bool)> changed, bool value);
    // The startup command picker on the context's navigator: follow, then the vault's snippets.
    static void pushStartupPicker(QWidget *context, app::OpenVault &vault, std::shared_ptr<vault::Snippet> inherited,
                                  std::function<void(std::optional<QString>)> changed, std::optional<QString> current,
                                  std::optional<QString> vaultId);
    // The theme picker on the context's navigator: follow, then every theme with its swatch.
    static void pushThemePicker(QWidget *context, app::Uses<app::OpenVault, app::TerminalLook> services,
                                std::optional<QString> inherited, std::function<void(std::optional<QString>)> changed,
                                std::optional<QString> current);
    // The theme a swatch shows for a name: that theme, else the app's current terminal theme.
    static terminal::TerminalTheme swatchTheme(const app::TerminalLook &look, const std::optional<QString> &name);
    static QWidget *swatchFor(const app::TerminalLook &look, const std::optional<QString> &name);
};

} // namespace mobile::forms
