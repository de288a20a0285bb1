#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace product {
class ProductService;
}

namespace shell {

// The About page: the version row, then the updates: a check by hand (the host's updater, else
// the release check of the open vault's product service), the newer release found, and, once the
// host has told it, whether updates install by themselves.
class AboutSettingsPage final : public QWidget {
    Q_OBJECT
public:
    explicit AboutSettingsPage(const QString &language, QWidget *parent = nullptr);

private:
    void rebuild();
    QCoro::Task<void> check();
    QCoro::Task<void> getUpdate();

    QString _language;
    QWidget *_body = nullptr;
    bool _checking = false;
    QPointer<product::ProductService> _product;
};

} // namespace shell
