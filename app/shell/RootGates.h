#pragma once

#include "app/shell/SecretKeyFlow.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QLabel;

namespace enrolment {
class FirstOpenController;
class PhoneFirstOpenView;
} // namespace enrolment
class QStackedLayout;

namespace kit {
class Field;
}

namespace vault {
class AppData;
class VaultStore;
} // namespace vault

namespace app {
class AppLock;
class QuickUnlockView;
} // namespace app

namespace shell {

class FirstLaunchMotion;

// The model of an opened vault: its data over the core-backed store.
struct OpenedVault {
    std::unique_ptr<vault::VaultStore> store;
    std::unique_ptr<vault::AppData> data;
    ~OpenedVault();
    // Loads the data of the vault the core has open.
    static QCoro::Task<std::unique_ptr<OpenedVault>> load();
};

// While the app lock is locked, hides everything below it (not painted, not focusable, out of the
// accessibility tree; sessions run on) and shows the quick-unlock view over it, which opens the
// vault again with the PIN or the vault password.
class AppLockGate final : public QWidget {
    Q_OBJECT

public:
    AppLockGate(app::AppLock &lock, std::optional<QString> email, QWidget *child, QWidget *parent = nullptr);

    bool showsLock() const;
    app::QuickUnlockView *lockView() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    QPointer<app::AppLock> _lock;
    std::optional<QString> _email;
    QWidget *_child;
    QPointer<app::QuickUnlockView> _view;
    QStackedLayout *_stack;
};

// A label in the kit's type: pixel size, weight, colour role.
QLabel *rootText(const QString &text, int pixelSize, int weight, bool muted, QWidget *parent = nullptr);
// The app icon at a size.
QWidget *appIcon(int size, QWidget *parent = nullptr);

} // namespace shell
