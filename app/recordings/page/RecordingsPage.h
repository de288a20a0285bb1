#pragma once

// The desktop recordings section: the recordings the service lists, grouped by title in the
// order the titles first occur, each row with its date, length, size and what was hidden; a
// finished recording is deleted after a question; the recording settings open beside the list.
// A thin view over RecordingService: its rows follow each change the service tells.

#include "app/kit/RowsModel.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace wire {
struct RecordingItem;
}
namespace kit {
class RowList;
class WithInspector;
} // namespace kit
namespace vault {
class AppData;
}
namespace app {
class TerminalLook;
}

namespace recordings {

class RecordingPlayer;
class RecordingService;

// "Recording now", else "Part n, " when n > 1 and the hidden count or "Credentials not hidden".
QString recordingNote(const QString &language, const wire::RecordingItem &item);

class RecordingsPage final : public QWidget {
    Q_OBJECT

public:
    // The data's hosts are offered a recording choice of their own in the settings. A recording
    // plays in the look's font and theme as they are when it opens (the default ones without a look).
    RecordingsPage(RecordingService &service, QString language, const vault::AppData *data = nullptr,
                   const app::TerminalLook *look = nullptr, QWidget *parent = nullptr);

    bool settingsShown() const { return _settingsShown; }
    bool checkShown() const { return _checkShown; }
    RecordingPlayer *player() const { return _player; }
    // Shows the player of a finished recording in place of the list.
    void open(const wire::RecordingItem &item);
    void closePlayer();
    void toggleSettings();
    void toggleCheck();
    // The export dialog of a finished recording.
    void exportRecording(const wire::RecordingItem &item);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Reads the recordings again: a recording that changed gets its row made again, and the other
    // rows keep theirs.
    void refresh();
    QWidget *makeRow(const kit::RowsModel &model, int at);
    QWidget *row(const wire::RecordingItem &item);
    QWidget *settingsPane();
    QWidget *checkPane();
    void askDelete(const QString &id);

    QPointer<RecordingService> _service;
    QString _language;
    const vault::AppData *_data;
    const app::TerminalLook *_look;
    QVBoxLayout *_body = nullptr;
    kit::RowsModel _rows;
    // The recordings shown, by row id.
    QHash<QString, std::shared_ptr<const wire::RecordingItem>> _items;
    kit::RowList *_list = nullptr;
    QWidget *_empty = nullptr;
    kit::WithInspector *_frame = nullptr;
    bool _settingsShown = false;
    bool _checkShown = false;
    RecordingPlayer *_player = nullptr;
    QWidget *_screen = nullptr;
};

} // namespace recordings
