#pragma once

#include "core_api/wire/records/VaultRecords.h"
#include "data/account/AccountDevices.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace kit {
class RowsModel;
}

namespace mobile {

class ModelSections;

// The devices section of the account page: every device signed in to the account, this one
// marked, the others with when they were last seen and a way to sign one out; its header links a
// new device. Loads when made and after each sign-out; the model goes with the section.
class PhoneAccountDevices final : public QWidget {
    Q_OBJECT

public:
    PhoneAccountDevices(QString language, std::function<void()> addDevice,
                        account::AccountDevices::Ops ops = account::AccountDevices::coreOps(),
                        QWidget *parent = nullptr);
    ~PhoneAccountDevices() override;

    account::AccountDevices &model() { return *_model; }
    // The add-device button's label as the header's width allows.
    static QString addLabel(const QString &language, int headerWidth);
    // "Last seen " and the time, in local time ("yMMMd" and "Hm").
    static QString lastSeen(const QString &language, int64_t msSinceEpoch);

Q_SIGNALS:
    // A sign-out ended (done or failed).
    void signOutEnded();

private:
    // Brings the rows to the model's list as it is now.
    void refresh();
    QWidget *row(const kit::RowsModel &rows, int at);
    void askSignOut(const wire::AccountDevice &device);

    QString _language;
    std::function<void()> _addDevice;
    account::AccountDevices *_model;
    ModelSections *_section = nullptr;
};

} // namespace mobile
