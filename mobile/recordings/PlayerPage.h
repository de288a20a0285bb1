#pragma once

// The phone player of one recording: the recorded terminal scaled to fit on the page colour of the
// terminal theme, a transport of two rows (position, the timeline with its note marks, length;
// play or pause, a bookmark or comment, skip pauses, speed), and a sheet with the text search,
// the notes and the commands recognised. The page owns its RecordingPlayer and disposes it.

#include "app/recordings/views/NoteMarks.h"
#include "core_api/wire/records/RecordingRecords.h"
#include "terminal/TerminalFont.h"
#include "terminal/TerminalTheme.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QSlider;
class QVBoxLayout;

namespace recordings {
class RecordingPlayer;
class RecordingService;
} // namespace recordings
namespace terminal {
class FittedTerminal;
}

namespace mobile {
class TextBlock;
class HapticSwitch;
} // namespace mobile

namespace mobile::recordings {

using ::recordings::NoteMarks;
using ::recordings::speedText;

class RecordingPlayerPage final : public QWidget {
    Q_OBJECT

public:
    // The recording plays in the given font and theme, which also colour the page.
    RecordingPlayerPage(::recordings::RecordingService &service, wire::RecordingItem item, terminal::TerminalFont font,
                        terminal::TerminalTheme theme, QString language, QWidget *parent = nullptr);
    ~RecordingPlayerPage() override;

    ::recordings::RecordingPlayer &player() const { return *_player; }
    // The sheet of search, notes and commands.
    void openList();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void placeMarks(int64_t total);
    QCoro::Task<void> chooseSpeed();
    QCoro::Task<void> addNote();

    QPointer<::recordings::RecordingService> _service;
    wire::RecordingItem _item;
    QString _language;
    ::recordings::RecordingPlayer *_player;
    bool _dark = true;
    TextBlock *_changed = nullptr;
    TextBlock *_dropped = nullptr;
    terminal::FittedTerminal *_terminal = nullptr;
    TextBlock *_position = nullptr;
    TextBlock *_duration = nullptr;
    QSlider *_slider = nullptr;
    QVBoxLayout *_timeline = nullptr;
    NoteMarks *_marks = nullptr;
    uint64_t _marksRevision = 0;
    int64_t _marksTotal = 0;
    QWidget *_play = nullptr;
    HapticSwitch *_skip = nullptr;
    QWidget *_speed = nullptr;
    bool _sliding = false;
};

} // namespace mobile::recordings
