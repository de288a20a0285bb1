#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace app {
class OpenVault;
}

namespace mobile {
class FittedSheet;
class Section;
} // namespace mobile

namespace mobile::keys {

// The sheet "Generate key": a name, one of the seven kinds and an optional passphrase; Generate
// has the core make the pair in OpenSSH's format and stores it as a new key of the vault given
// (none: the personal vault), then closes. A failure stays in the footer and stores nothing.
// Keys: "generate-sheet", "generate-cancel", "generate-done", "generate-name", "generate-type",
// "generate-passphrase", "generate-kind-" and the kind on the type page, "generate-busy".
class GenerateKeySheet final : public QWidget {
    Q_OBJECT

public:
    GenerateKeySheet(app::OpenVault &vault, std::optional<QString> vaultId, QWidget *parent = nullptr);
    ~GenerateKeySheet() override;

    // Opens the sheet over the context's window.
    static FittedSheet *open(QWidget *context, app::OpenVault &vault, std::optional<QString> vaultId);

    // The kinds offered, in order: the core's kind string and its shown name.
    static const std::vector<std::pair<QString, QString>> &kinds();

    const QString &kind() const { return _kind; }
    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    QCoro::Task<void> generate();

    // Closes the sheet (set by open).
    std::function<void()> close;

private:
    void rebuild();
    void chooseType();

    app::OpenVault &_vault;
    std::optional<QString> _vaultId;
    QString _kind = QStringLiteral("ed25519");
    QString _name;
    QString _passphrase;
    bool _busy = false;
    std::optional<QString> _error;
    QWidget *_body = nullptr;
    QWidget *_doneButton = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace mobile::keys
