#pragma once

// The phone page of the recording settings: which sessions are recorded, what is hidden or added,
// the storage limit and delete-oldest, and a choice per saved server. It edits the service's one
// settings object in place, saves through the service and rebuilds whenever the service tells a
// change; the limit and a server's choice are picked on pages of their own.

#include <QPointer>
#include <QString>
#include <QWidget>

namespace recordings {
class RecordingService;
}
namespace vault {
class AppData;
}

namespace mobile::recordings {

class RecordingSettingsPage final : public QWidget {
    Q_OBJECT

public:
    RecordingSettingsPage(::recordings::RecordingService &service, const vault::AppData &data, QString language,
                          QWidget *parent = nullptr);

private:
    void rebuild();
    void pickLimit();
    void pickServer(const QString &hostId, const QString &title);

    QPointer<::recordings::RecordingService> _service;
    const vault::AppData &_data;
    QString _language;
    QWidget *_page = nullptr;
};

} // namespace mobile::recordings
