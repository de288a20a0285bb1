#pragma once

#include "app/connections/connect/SshLink.h"
#include "app/sessions/Uses.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace app {
class OpenVault;
class Openers;
} // namespace app
namespace channels {
class BinaryMessenger;
}
namespace kit {
class ButtonFrame;
}

namespace connections {

enum class SshLinkChoice { saved, once, save };

// What a link works with: the vault's hosts and logins, and the openers that connect.
using LinkServices = app::Uses<app::OpenVault, app::Openers>;

// "Open me@host?": nothing connects until the user chooses to connect the matching saved host,
// to connect once, or to save the server and connect. None when cancelled.
QCoro::Task<std::optional<SshLinkChoice>> askSshLink(QWidget *context, QString language, SshLink link,
                                                     std::shared_ptr<vault::Host> saved);
// Parses a link from outside, asks, and connects as chosen; a link that is not a plain server
// address only shows "This link is not a server address.".
QCoro::Task<void> openSshLink(QWidget *context, LinkServices services, QString text);
// Carries out a choice: the saved host; an unsaved host once; or a new host and hidden login in
// the personal vault.
void connectFromLink(LinkServices services, const SshLink &link, SshLinkChoice choice,
                     std::shared_ptr<vault::Host> saved);

// The settings row "Open ssh:// links": whether the app is the desktop's default handler, and a
// button that makes it so, over the host's "quorvane/links" channel.
class SshDefaultSetting final : public QWidget {
    Q_OBJECT

public:
    SshDefaultSetting(channels::BinaryMessenger *messenger, const QString &language, QWidget *parent = nullptr);
    std::optional<bool> isDefault() const { return _isDefault; }
    bool busy() const { return _busy; }
    // Whether a reading has come in.
    bool read() const { return _read; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> readDefault();
    QCoro::Task<void> makeDefault();
    void refresh();

    channels::BinaryMessenger *_messenger;
    std::optional<bool> _isDefault;
    bool _busy = false;
    bool _read = false;
    QWidget *_value;
    kit::ButtonFrame *_use;
};

} // namespace connections
