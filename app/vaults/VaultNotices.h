#pragma once

#include "data/vaults/LocalRecovery.h"
#include "data/vaults/RefusedLines.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace app {
class OpenVault;
}

namespace vaults {

// The notices over the main content, top to bottom: the vault repaired from a recent copy
// (once), the changes not saved yet (while the last save failed, with "Try again"), the items
// the vault refused (until the user closes it, and again when a new one comes); then the content.
// `open` shows a refused line's item. A gate may show only some of them (`shows`): the desktop
// puts the keys waiting for verification between the first two and the refused items. Keys "vault-repaired", "save-problem", "refused-notice",
// "refused-<key>", "refused-open-<key>", "refused-close", "save-problem-retry",
// "vault-repaired-close".
class VaultNotices final : public QWidget {
    Q_OBJECT

public:
    using Open = std::function<void(QWidget *context, const RefusedLine &line)>;
    enum class Shows { all, repairedAndSaving, refused };
    VaultNotices(app::OpenVault &vault, QWidget *child, bool phone, Open open, QWidget *parent = nullptr,
                 Shows shows = Shows::all);

    QWidget *child() const { return _child; }
    // Asks the core once for a repair report (the shell does so when it is made).
    QCoro::Task<void> takeRecovery();
    void showRecovery(std::optional<RecoveryReport> report);

private:
    void rebuild();
    QWidget *bar(const QString &key, const QString &title, const QString &text, std::vector<QWidget *> lines,
                 std::vector<QWidget *> actions, std::function<void()> close);

    app::OpenVault &_vault;
    QWidget *_child;
    bool _phone;
    Open _open;
    Shows _shows;
    QVBoxLayout *_bars;
    RefusedDismissal _dismissal;
    std::optional<RecoveryReport> _recovery;
};

} // namespace vaults
