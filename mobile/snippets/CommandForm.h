#pragma once

// The phone sheet that creates or edits one saved command (its name, script, folder and default
// servers), and the sheet that chooses several SSH servers, which serves the default servers and
// the servers a command runs on.

#include "mobile/forms/PagesKit.h"
#include "mobile/kit/FormAutoSaving.h"

#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace app {
class OpenVault;
}
namespace vault {
class Host;
class Snippet;
} // namespace vault

namespace mobile {
class FittedSheet;
class SheetHold;
} // namespace mobile

namespace mobile::snippets {

// The command form. An existing command saves by itself while the device's auto-save is on (a
// blank script is refused); otherwise Done writes what the fields hold. Keys "command-name",
// "command-script", "command-package", "command-targets", "command-done", "command-cancel".
class CommandForm final : public forms::SettingsPage, public FormAutoSaving {
    Q_OBJECT

public:
    // A snippet to edit, or none and the vault a new one goes to (none: the personal vault).
    CommandForm(app::OpenVault &vault, std::shared_ptr<vault::Snippet> snippet, std::optional<QString> vaultId,
                QWidget *parent = nullptr);
    ~CommandForm() override;

    // Writes the fields into the vault: the name trimmed, the script without trailing white space,
    // the default servers in the vault's host order (ids of hosts gone drop out).
    void apply();
    void done();
    void cancel();
    QCoro::Task<void> chooseFolder();
    QCoro::Task<void> chooseTargets();

    void setLabel(const QString &label);
    void setScript(const QString &script);
    const QString &label() const { return _label; }
    const QString &script() const { return _script; }
    const std::optional<QString> &package() const { return _package; }
    const QSet<QString> &targets() const { return _targets; }
    bool dirty() const { return _dirty; }
    // What the default-servers row shows.
    QString targetsText() const;

protected:
    std::vector<QWidget *> build() override;
    QWidget *makeBar() override;
    void rebuildForm() override { rebuild(); }
    void showEvent(QShowEvent *event) override;

private:
    struct Values;
    void changed();
    void closeSheet();
    FittedSheet *sheet() const;

    app::OpenVault &_vault;
    std::shared_ptr<vault::Snippet> _snippet;
    std::optional<QString> _vaultId;
    QString _label;
    QString _script;
    std::optional<QString> _package;
    QSet<QString> _targets;
    bool _dirty = false;
    SheetHold *_hold = nullptr;
};

// Opens the command form over the context: for a new command once the vault is chosen (nothing
// when none is); for a snippet only when its vault may be written. Completes when it closed.
QCoro::Task<void> openCommandForm(QWidget *context, app::OpenVault &vault,
                                  std::shared_ptr<vault::Snippet> snippet = nullptr);

// The sheet of SSH servers with an address, in the vault's order, of every vault or of the scope
// only; a tap checks a server or takes the check off. Cancel answers none, the trailing button
// the chosen ids (ids of servers not offered stay in). Keys "targets-sheet", "target-<id>",
// "targets-done", "targets-cancel".
class TargetsSheet final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        QString title;
        QString doneLabel;
        QString footer;
    };
    TargetsSheet(app::OpenVault &vault, QSet<QString> chosen, Options options,
                 std::function<void(std::optional<QSet<QString>>)> answer, QWidget *parent = nullptr);
    const QSet<QString> &chosen() const { return _chosen; }
    void toggle(const QString &hostId);
    std::vector<std::shared_ptr<vault::Host>> offered() const;

private:
    void rebuild();

    app::OpenVault &_vault;
    QSet<QString> _chosen;
    Options _options;
    std::function<void(std::optional<QSet<QString>>)> _answer;
    QWidget *_list = nullptr;
};

// Opens the sheet over the context; the chosen ids, or none when cancelled.
QCoro::Task<std::optional<QSet<QString>>> pickTargets(QWidget *context, app::OpenVault &vault, QSet<QString> chosen,
                                                      TargetsSheet::Options options);

} // namespace mobile::snippets
