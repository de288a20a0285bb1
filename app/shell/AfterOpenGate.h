#pragma once

#include <QPointer>
#include <QWidget>

namespace vault {
class SyncService;
}

namespace shell {

// Sits over the desktop shell once a vault is open and lays the notices that must come first
// over it: the notice that the account was deleted (a barrier until "OK"). Rebuilds whenever
// the sync service changes.
class AfterOpenGate final : public QWidget {
    Q_OBJECT

public:
    AfterOpenGate(vault::SyncService *sync, QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return _child; }
    bool showsAccountDeleted() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();

    QPointer<vault::SyncService> _sync;
    QWidget *_child;
    QWidget *_barrier;
};

} // namespace shell
