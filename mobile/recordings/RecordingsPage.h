#pragma once

// The phone recordings page: the recordings the service lists, grouped by title in the order the
// titles first occur, each a tile with its start, length, size and what was hidden; a finished one
// opens the phone player and swipes to delete after a question; a last row opens the report
// check. A thin view over RecordingService: when the service tells a change, only the rows and
// title groups that differ change.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace wire {
struct RecordingItem;
}
namespace recordings {
class RecordingService;
}
namespace vault {
class AppData;
}
namespace app {
class TerminalLook;
}

namespace kit {
class RowsModel;
}

namespace mobile {
class EmptyView;
class ModelSections;
class PhoneNavigator;
} // namespace mobile

namespace mobile::recordings {

// "Recording now", else the length, the size, "Part n" from the second part on, and the hidden
// count or "Credentials not hidden", joined with ", ".
QString phoneNote(const QString &language, const wire::RecordingItem &item);

class RecordingsPage final : public QWidget {
    Q_OBJECT

public:
    // `data` gives the saved servers of the settings page; it outlives the page, and so does
    // `look`, whose font and theme a recording plays in (the default ones without it).
    RecordingsPage(::recordings::RecordingService &service, const vault::AppData &data, QString language,
                   const app::TerminalLook *look = nullptr, QWidget *parent = nullptr);

private:
    // What a row shows.
    struct RecordingRow {
        QString date;
        QString note;
        bool active = false;
        bool operator==(const RecordingRow &) const = default;
    };

    void refresh();
    QWidget *rowWidget(const kit::RowsModel &rows, int at);
    void open(const wire::RecordingItem &item);
    QCoro::Task<void> askDelete(QString id);

    QPointer<::recordings::RecordingService> _service;
    const vault::AppData &_data;
    QString _language;
    const app::TerminalLook *_look;
    EmptyView *_empty = nullptr;
    ModelSections *_list = nullptr;
};

// The way in while the phone shell has no side menu: pushes the recordings page on the navigator.
void pushRecordings(PhoneNavigator &navigator, ::recordings::RecordingService &service, const vault::AppData &data,
                    const QString &language, const app::TerminalLook &look);

} // namespace mobile::recordings
