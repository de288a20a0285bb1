#pragma once

// The choices of one export, owned by the screen that shows them (the desktop dialog, the phone
// page): the form, whether the server's name goes in, the password (held only here, emptied when
// the screen goes) and its strength. Scores arrive out of order; only the newest request's counts.
// Also the file names an export suggests.

#include "app/recordings/service/RecordingService.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace wire {
struct RecordingItem;
}

namespace recordings {

class ExportChoices final : public QObject {
    Q_OBJECT

public:
    // Scores a password from 0 to 4; the core's strength check unless a test gives its own.
    using Strength = std::function<QCoro::Task<int>(QString password)>;
    explicit ExportChoices(Strength strength = {}, QObject *parent = nullptr);
    ~ExportChoices() override;

    ExportFormat format() const { return _format; }
    bool showServer() const { return _showServer; }
    bool noPassword() const { return _noPassword; }
    const QString &password() const { return _password; }
    int strength() const { return _strength; }
    // Any non-empty password, or none chosen.
    bool ready() const { return _noPassword || !_password.isEmpty(); }
    // What the core is given: none without a password.
    std::optional<QString> handedPassword() const;

    void setFormat(ExportFormat format);
    void setShowServer(bool on);
    void setNoPassword(bool on);
    void setPassword(const QString &password);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> score(QString password, int request);

    Strength _strengthOf;
    ExportFormat _format = ExportFormat::player;
    bool _showServer = false;
    bool _noPassword = false;
    QString _password;
    int _strength = 0;
    int _strengthRequest = 0;
};

// "quorvane-recording-" and the local start stamp (yyyyMMdd-HHmm), ".zip".
QString reportFileName(const wire::RecordingItem &item);
// The report's name; with a password "-report.html" in place of ".zip"; a player page ".html".
QString exportFileName(const wire::RecordingItem &item, ExportFormat format, bool hasPassword);

} // namespace recordings
