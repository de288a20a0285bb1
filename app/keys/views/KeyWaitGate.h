#pragma once

#include "data/keys/KeyWaits.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

class QVBoxLayout;

namespace vault {
class AppData;
class SyncService;
} // namespace vault

namespace keys {

// A column of the notice of vault keys waiting for verification (only while there are some) over
// the content it wraps. While shown it follows the sync service: a changed list of waiting keys
// is matched with the team's members again; a computation overtaken by a newer list is dropped.
class KeyWaitGate : public QWidget {
    Q_OBJECT

public:
    using MakeBar = std::function<QWidget *(KeyWaitGate &gate, const std::vector<KeyWait> &waits)>;
    KeyWaitGate(vault::SyncService &sync, const vault::AppData &data, std::function<QString()> language,
                MakeBar makeBar, QWidget *content, QWidget *parent = nullptr);
    ~KeyWaitGate() override;

    const std::vector<KeyWait> &waits() const { return _waits; }
    QWidget *bar() const { return _bar; }
    QString language() const { return _language(); }
    // Opens the member's key verification; a true answer syncs at once, so the next summary
    // carries the shorter list.
    QCoro::Task<void> verify(KeyWait wait);

    // The seams of the team's picture (the members of the last overview) and of the member
    // fingerprints; the core's by default. Tests give their own.
    static std::function<QCoro::Task<std::vector<KeyWaitMember>>()> &members();
    static KeyWaits::FingerprintOf &fingerprintOf();
    // The member key verification; by default a dialog that checks the member's fingerprint
    // with the user and marks it verified in the core.
    static std::function<QCoro::Task<bool>(QWidget *context, QString memberId, QString email, QString language)> &
    verifier();

Q_SIGNALS:
    void waitsChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void run();
    void showWaits(std::vector<KeyWait> waits);

    vault::SyncService &_sync;
    const vault::AppData &_data;
    std::function<QString()> _language;
    MakeBar _makeBar;
    QVBoxLayout *_column = nullptr;
    QWidget *_bar = nullptr;
    std::vector<KeyWait> _waits;
    QString _signature;
    QMetaObject::Connection _listening;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace keys
