#pragma once

// The cloud account form: the provider's credential fields, how to make a read-only credential
// and a link to the provider's page for it, and under "more" the import choices. Submitting
// connects a new account (a new cloud group with its machines) or changes one. The form is one
// widget that the desktop's dialog card and the phone's alert both hold; the connect, change and
// refresh flows both shells run take the dialog to show it in, the desktop's card by default.

#include "data/cloud/CloudSync.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {
class OpenVault;
}
namespace kit {
class Field;
class KitLabel;
class MoreReveal;
} // namespace kit
namespace forms {
class FormMoreBar;
}
class QVBoxLayout;

namespace cloud {

class CloudTexts;

class CloudForm final : public QWidget {
    Q_OBJECT

public:
    CloudForm(const CloudProvider &provider, CloudChoices &choices, bool connecting, bool sharedVault,
              const QString &language, std::function<void()> onSubmit, QWidget *parent = nullptr);

    // The button may be pressed: connecting needs every required field; changing never does.
    bool ready() const;
    bool moreOpen() const { return _moreOpen; }
    void setMoreOpen(bool open);
    void setError(const std::optional<QString> &error);
    std::optional<QString> error() const { return _error; }

Q_SIGNALS:
    void readyChanged();

private:
    void refreshMore();

    const CloudProvider &_provider;
    CloudChoices &_choices;
    bool _connecting;
    QString _language;
    bool _moreOpen = false;
    std::optional<QString> _error;
    kit::MoreReveal *_more = nullptr;
    QVBoxLayout *_moreBarSlot = nullptr;
    QPointer<forms::FormMoreBar> _moreBar;
    kit::KitLabel *_errorLabel = nullptr;
};

// What a submit gives: none on success, else the text to show.
using CloudSubmit = std::function<QCoro::Task<std::optional<QString>>(CloudChoices &choices)>;

// A dialog over a form that completes when it closes: the desktop's card, or the phone's alert.
using CloudDialog =
    std::function<QCoro::Task<void>(QWidget *context, const CloudProvider &provider, CloudChoices choices,
                                    bool connecting, bool sharedVault, QString language, CloudSubmit submit)>;

// A new account into `vaultId` (none: the personal vault), placed in the parent group when that
// group lies in the same vault.
QCoro::Task<void> connectCloudAccount(QWidget *context, app::OpenVault &openVault, QString providerId,
                                      std::optional<QString> parentGroupId, std::optional<QString> vaultId,
                                      CloudDialog dialog = {});
// Changes a cloud group's account; nothing for a group without a link or of an unknown provider.
QCoro::Task<void> editCloudAccount(QWidget *context, app::OpenVault &openVault, std::shared_ptr<vault::HostGroup> group,
                                   CloudDialog dialog = {});
// Refreshes one group and shows the outcome as a toast.
QCoro::Task<void> refreshCloudGroup(QWidget *context, app::OpenVault &openVault,
                                    std::shared_ptr<vault::HostGroup> group);
// Starts the background pass without waiting.
void refreshCloudAccounts(app::OpenVault &openVault);

// The submits the dialogs run, apart so that tests drive them.
QCoro::Task<std::optional<QString>> connectSubmit(QPointer<QWidget> context, app::OpenVault &openVault,
                                                  const CloudProvider &provider, CloudChoices choices,
                                                  std::optional<QString> parentGroupId, std::optional<QString> vaultId);
QCoro::Task<std::optional<QString>> changeSubmit(QPointer<QWidget> context, app::OpenVault &openVault,
                                                 std::shared_ptr<vault::HostGroup> group, CloudChoices choices);

// The ways out that tests replace: the toast, the question before a drastic merge
// and the dialog itself.
struct CloudSeams {
    std::function<void(QWidget *context, QString text)> toast;
    std::function<QCoro::Task<bool>(QWidget *context, QString title, QString text, QString accept)> ask;
    // The desktop's dialog card.
    CloudDialog dialog;
};
CloudSeams &cloudSeams();

} // namespace cloud
