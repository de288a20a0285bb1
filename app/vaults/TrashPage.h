#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace app {
class OpenVault;
}

namespace vaults {

// The desktop's Trash section: a title bar with the note, then the trashed items of every kind,
// newest first, with the days they have left and, where the user may change them, Restore and
// Delete now (asked first). Rebuilds whenever the model changes. Keys: "trash-page",
// "trash-empty", "trash-" / "trash-restore-" / "trash-purge-" and the row's key.
class TrashPage final : public QWidget {
    Q_OBJECT

public:
    explicit TrashPage(app::OpenVault &vault, QWidget *parent = nullptr);

    void rebuild();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    app::OpenVault &_vault;
    QVBoxLayout *_body = nullptr;
    QPointer<QWidget> _content;
};

} // namespace vaults
