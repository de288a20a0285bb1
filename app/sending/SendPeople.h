#pragma once

// The security settings' part of sending copies: the section with the user's own fingerprint and
// the people whose keys the core remembers, the fingerprint page (the groups others ask for) and
// the people page (whether each key was verified or changed; checking and forgetting a key).

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace kit {
class RowsModel;
}
namespace mobile {
class ModelSections;
}
namespace teams {
class TeamService;
}

namespace sending {

class SendService;

class SendKeysSection final : public QWidget {
    Q_OBJECT

public:
    SendKeysSection(SendService &service, teams::TeamService &team, QString language, QWidget *parent = nullptr);

private:
    void rebuild();
    QPointer<SendService> _service;
    QPointer<teams::TeamService> _team;
    QString _language;
    QWidget *_body = nullptr;
};

class MyVerifyCodesPage final : public QWidget {
    Q_OBJECT

public:
    MyVerifyCodesPage(teams::TeamService &team, QString language, QWidget *parent = nullptr);

private:
    void rebuild();
    QPointer<teams::TeamService> _team;
    QString _language;
    QWidget *_body = nullptr;
};

class SendPeoplePage final : public QWidget {
    Q_OBJECT

public:
    SendPeoplePage(SendService &service, QString language, QWidget *parent = nullptr);
    QCoro::Task<void> open(QString email);
    QCoro::Task<void> forget(QString email);

private:
    // Brings the rows to the service's people as they are now.
    void refresh();
    QWidget *row(const kit::RowsModel &rows, int at);

    QPointer<SendService> _service;
    QString _language;
    QWidget *_empty = nullptr;
    mobile::ModelSections *_people = nullptr;
};

} // namespace sending
