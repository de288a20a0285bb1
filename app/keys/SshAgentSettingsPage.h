#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>

#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

namespace app {
class OpenVault;
class SshAgentService;
} // namespace app

namespace keys {

// A framed block of text for copying: the text in monospace, selectable, and a Copy button.
class CodeBlock final : public QWidget {
    Q_OBJECT

public:
    CodeBlock(const QString &text, const QString &language, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The settings page of the app's own SSH agent: on or off and where it listens, the lines of
// ~/.ssh/config, the login item, the keys offered with each key's choice and standing
// permissions, the import from ~/.ssh, and the recent uses and paused programs. All state is the
// vault's SshAgentService and its choices; a group is made again whenever what it shows of them
// or of the vault changes.
class SshAgentSettingsPage final : public QWidget {
    Q_OBJECT

public:
    SshAgentSettingsPage(app::OpenVault &vault, const QString &language, QWidget *parent = nullptr);
    app::SshAgentService &service() const;
    const QString &loginItem() const { return _loginItem; }

private:
    enum class Group { agent, keys, import, recent };

    void refreshSoon();
    // Makes again each group whose shape changed.
    void refresh();
    // Everything the group shows, as text: the group is made again when it changes.
    QString shapeOf(Group group) const;
    QWidget *agentGroup();
    QWidget *keysGroup();
    QWidget *importGroup();
    QWidget *recentGroup();
    QCoro::Task<void> setUpConfig();
    QCoro::Task<void> removeConfig();
    QCoro::Task<void> setLoginItem(bool on);
    QCoro::Task<void> askLoginItem();
    void say(const QString &text, bool undo = false);

    app::OpenVault &_vault;
    QPointer<app::SshAgentService> _service;
    QString _language;
    QString _loginItem = QStringLiteral("unsupported");
    QVBoxLayout *_column = nullptr;
    // The holders of the four groups, in order, and the shape each shows.
    std::array<QWidget *, 4> _groups{};
    std::array<std::optional<QString>, 4> _shown;
    bool _refreshQueued = false;
};

// The import of the private keys of ~/.ssh into the vault, then the offer to delete the files
// that the written vault now holds.
QCoro::Task<void> showKeyImport(QWidget *context, app::OpenVault &vault, app::SshAgentService &service,
                                QString language);

} // namespace keys
