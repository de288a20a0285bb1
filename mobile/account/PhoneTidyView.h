#pragma once

#include "core_api/wire/records/VaultRecords.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace mobile {

// The tidy page of vaults left on this device (account::DeviceVaults): the list of copies, each
// merged into the vault in use with its password or deleted, all deleted at once, or put off
// with "Later". A password view replaces the list while a copy is chosen; the page closes by
// itself once nothing is left.
class PhoneTidyView final : public QWidget {
    Q_OBJECT

public:
    PhoneTidyView(QString language, std::function<void()> done, QWidget *parent = nullptr);

    void setDone(std::function<void()> done) { _done = std::move(done); }
    bool busy() const { return _busy; }
    bool loading() const { return !_copies.has_value(); }
    const std::vector<wire::AsideVaultInfo> &copies() const;
    std::optional<QString> selected() const { return _selected; }
    QString error() const { return _error.value_or(QString()); }
    // The back action: to the list from the password view, else closes (never while busy).
    void back();

Q_SIGNALS:
    // A load, a merge or a deletion ended and the page shows the result.
    void settled();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void load();
    void rebuild();
    QWidget *listView();
    QWidget *passwordView();
    QWidget *card(const wire::AsideVaultInfo &copy);
    QWidget *stepFrame(const QString &key, const QString &title, const QString &text, QWidget *body,
                       std::vector<QWidget *> bottom);
    void open(const QString &asideName);
    void remove(const QString &asideName);
    void removeAll();
    void later();
    void submit();
    const wire::AsideVaultInfo *selectedCopy() const;

    QString _language;
    std::function<void()> _done;
    std::optional<std::vector<wire::AsideVaultInfo>> _copies;
    std::optional<QString> _selected;
    QString _password;
    std::optional<QString> _error;
    bool _busy = false;
    QVBoxLayout *_layout = nullptr;
    QPointer<QWidget> _shown;
};

// Opens the tidy page over the context (pushed on the phone's navigator, else a dialog over the
// window) and completes when it is closed.
QCoro::Task<void> openPhoneTidy(QWidget *context, QString language);

} // namespace mobile
