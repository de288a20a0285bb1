#pragma once

// The desktop player of one recording, shown by the recordings page in place of its list: the
// replayed terminal fitted to its box, the transport (play or pause, the position and its clock,
// speed, skipping pauses), a bookmark or a comment at the position, a search over the recording's
// text whose hits jump there, the notes (a secondary click edits or deletes one) and the commands
// of the recording, each a jump to where it ran. A thin view over RecordingPlayer: it rebuilds its
// parts whenever the player tells a change.

#include "core_api/wire/records/RecordingRecords.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QListWidget;
class QSlider;
class QVBoxLayout;

namespace terminal {
class FittedTerminal;
}
namespace kit {
class ButtonFrame;
class Switch;
} // namespace kit

namespace recordings {

class RecordingPlayer;

class PlayerScreen final : public QWidget {
    Q_OBJECT

public:
    PlayerScreen(RecordingPlayer &player, QString language, std::function<void()> onClose, QWidget *parent = nullptr);

    // A new comment at the position (none given), or the given note's text edited: asks in a
    // dialog, pausing playback first; a blank answer changes nothing.
    void comment(const std::optional<wire::RecordingNoteItem> &note = std::nullopt);
    // The menu of the note at that index of the player's notes: edit and delete. Null when there
    // is no such note.
    QMenu *openNoteMenu(int index, QPoint global);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void rebuildSide();
    // The plain Qt controls take the kit's colours of the theme in force.
    void followTheme();

    QPointer<RecordingPlayer> _player;
    QString _language;
    terminal::FittedTerminal *_terminal = nullptr;
    kit::ButtonFrame *_play = nullptr;
    QSlider *_position = nullptr;
    QLabel *_clock = nullptr;
    QComboBox *_speed = nullptr;
    kit::Switch *_skip = nullptr;
    QLabel *_warning = nullptr;
    QLineEdit *_search = nullptr;
    QListWidget *_side = nullptr;
    QLabel *_sideTitle = nullptr;
    QLabel *_skipLabel = nullptr;
    QColor _themedText;
    int _gridCols = 0;
    int _gridRows = 0;
};

} // namespace recordings
