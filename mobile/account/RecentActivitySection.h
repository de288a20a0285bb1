#pragma once

#include "data/account/AccountActivity.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace kit {
class RowsModel;
}

namespace mobile {

// The account's recent activity and, under "Wasn't you?", securing the account, changing the
// password, signing out the other devices and removing one. Loads when made, on "Try again" and
// after a device left; the model goes with the section.
class RecentActivitySection final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kFolded = 8;

    RecentActivitySection(QString language, std::function<void()> changePassword, std::function<void()> secureAccount,
                          account::RecentActivity::Ops ops = account::RecentActivity::coreOps(),
                          QWidget *parent = nullptr);
    ~RecentActivitySection() override;

    account::RecentActivity &model() { return *_model; }
    void removeDevice();
    void signOutOthers();

Q_SIGNALS:
    // A removal or a sign-out of the others ended, whatever its outcome.
    void actionEnded();

private:
    // What a row of the activity shows.
    struct Line {
        enum Kind { loading, failed, empty, entry, more };
        Kind kind = loading;
        wire::ActivityEntry activity;
        // The more row: whether all entries show.
        bool all = false;
        bool operator==(const Line &) const = default;
    };

    // Brings the rows to the model's entries as they are now.
    void refresh();
    QWidget *row(const kit::RowsModel &rows, int at);
    QWidget *entryRow(const wire::ActivityEntry &entry);

    QString _language;
    std::function<void()> _changePassword;
    std::function<void()> _secureAccount;
    account::RecentActivity *_model;
    kit::RowsModel *_lines = nullptr;
};

} // namespace mobile
