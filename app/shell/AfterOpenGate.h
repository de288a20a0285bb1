#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace app {
class AppLock;
}
namespace product {
class ProductService;
}
namespace vault {
class SyncService;
}

namespace shell {

// Sits over the shell once a vault is open and lays the notices that must come first over it: the
// page that asks for an update when the server or the last release answer no longer takes this
// version, the notice that the account was deleted (a barrier until "OK"), and the questions
// whether to share usage statistics and crash reports, asked once each.
// Rebuilds whenever the sync service or the product service changes; checks for a release when
// the app comes back to the front.
class AfterOpenGate final : public QWidget {
    Q_OBJECT

public:
    // The lock and the language are the required-update page's.
    AfterOpenGate(vault::SyncService *sync, QWidget *child, app::AppLock *lock = nullptr, QString language = {},
                  QWidget *parent = nullptr);

    QWidget *child() const { return _child; }
    bool showsAccountDeleted() const;
    // The page that asks for the update, while one is required; none otherwise.
    QWidget *updateRequired() const { return _required; }
    // The usage or crash question shown, or none.
    QWidget *question() const { return _question; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void placeQuestion();

    QPointer<vault::SyncService> _sync;
    QPointer<product::ProductService> _product;
    QPointer<app::AppLock> _lock;
    QString _language;
    QWidget *_child;
    QWidget *_barrier;
    QPointer<QWidget> _required;
    // What the shown page asks for ("" for the server's demand), to rebuild it only on a change.
    QString _requiredFor;
    QPointer<QWidget> _question;
    QString _questionKind;
};

} // namespace shell
