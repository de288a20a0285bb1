#pragma once

// The desktop recording settings, shown in the recordings page's side panel: the page note, which
// sessions are recorded, what is hidden or added, the storage limit and delete-oldest, and a
// choice per saved server. It edits the service's one settings object in place, saves through the
// service and shows the values again whenever the service tells a change; the controls stay, so
// a change made elsewhere neither moves the focus nor flickers.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <vector>

class QVBoxLayout;

namespace kit {
class ButtonFrame;
class Choice;
class Switch;
} // namespace kit

namespace vault {
class AppData;
}

namespace recordings {

class RecordingService;

class SettingsPane final : public QWidget {
    Q_OBJECT

public:
    // Without data no server is listed.
    SettingsPane(RecordingService &service, const vault::AppData *data, QString language, QWidget *parent = nullptr);

private:
    struct ServerChoice {
        QString hostId;
        // "As above", "Always", "Never".
        std::array<kit::ButtonFrame *, 3> segments{};
    };
    // Shows the settings as they stand.
    void refresh();
    void placeLimit(int limitGb);
    QWidget *serverLine(const QString &hostId, const QString &title);

    QPointer<RecordingService> _service;
    const vault::AppData *_data;
    QString _language;
    kit::Switch *_all = nullptr;
    kit::Switch *_hide = nullptr;
    kit::Switch *_typed = nullptr;
    kit::Switch *_oldest = nullptr;
    QVBoxLayout *_limitSlot = nullptr;
    kit::Choice *_limit = nullptr;
    int _limitShown = 0;
    std::vector<ServerChoice> _servers;
};

} // namespace recordings
