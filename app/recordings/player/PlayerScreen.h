#pragma once

// The desktop player of one recording, shown by the recordings page in place of its list: a bar
// with the title, date, export and close; the replayed terminal fitted to its box, never drawn
// smaller than a readable font (a wider recording scrolls sideways instead); the side panel
// with a search over the recording's text whose hits jump there, the notes (a secondary click
// edits or deletes one) and the commands, each a jump to where it ran; and the transport (play or
// pause, the position, the timeline with the notes' marks over it, a bookmark or a comment at the
// position, skipping pauses, speed). Below 760 wide the panel lies over the terminal when asked
// for and the transport takes two rows. Space plays or pauses and the arrows move 5 s while the
// screen itself has the focus. A thin view over RecordingPlayer: it follows the player's changes.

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
class QScrollArea;
class QStackedWidget;
class QSlider;
class QVBoxLayout;

namespace terminal {
class FittedTerminal;
}
namespace kit {
class ButtonFrame;
class ElidedText;
class Switch;
} // namespace kit

namespace recordings {

class NoteMarks;
class RecordingPlayer;

class PlayerScreen final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kNarrowBelow = 760;
    static constexpr int kPanelWidth = 300;
    static constexpr int kOverlayMax = 320;
    static constexpr int kStepMs = 5000;
    // The smallest terminal font, in logical pixels, the recording is scaled down to.
    static constexpr double kReadableFont = 11;

    PlayerScreen(RecordingPlayer &player, QString language, std::function<void()> onClose, QWidget *parent = nullptr);

    // A new comment at the position (none given), or the given note's text edited: asks in a
    // dialog, pausing playback first; a blank answer changes nothing.
    void comment(const std::optional<wire::RecordingNoteItem> &note = std::nullopt);
    // The menu of the note at that index of the player's notes: edit and delete. Null when there
    // is no such note.
    QMenu *openNoteMenu(int index, QPoint global);
    bool narrow() const { return _narrow; }
    bool panelShown() const { return _panelShown; }
    void togglePanel();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildBar(std::function<void()> onClose);
    void buildPanel();
    void buildTransport();
    void relayout();
    void placeBody();
    void refresh();
    void rebuildMarks();
    void rebuildSide();
    // Seeks and hands the keys back to the screen (note marks, note and command rows).
    void jump(int64_t positionMs);
    // The plain Qt controls take the kit's colours of the theme in force.
    void followTheme();

    QPointer<RecordingPlayer> _player;
    QString _language;
    bool _narrow = false;
    bool _panelShown = false;
    bool _laidOut = false;
    // bar
    QWidget *_bar = nullptr;
    kit::ElidedText *_title = nullptr;
    kit::ElidedText *_date = nullptr;
    kit::ElidedText *_dateNarrow = nullptr;
    kit::ButtonFrame *_panelToggle = nullptr;
    kit::ButtonFrame *_exportIcon = nullptr;
    kit::ButtonFrame *_exportFlat = nullptr;
    kit::ButtonFrame *_close = nullptr;
    // warnings and body
    QLabel *_changed = nullptr;
    QLabel *_dropped = nullptr;
    QWidget *_body = nullptr;
    // The terminal's room: it scrolls when the recording is wider or taller than a readable scale fits.
    QScrollArea *_terminalRoom = nullptr;
    terminal::FittedTerminal *_terminal = nullptr;
    QWidget *_panel = nullptr;
    QLineEdit *_search = nullptr;
    // The notes and commands, "not found", or the search hits.
    QStackedWidget *_side = nullptr;
    QScrollArea *_listScroll = nullptr;
    QWidget *_notFound = nullptr;
    QScrollArea *_hitsScroll = nullptr;
    struct SideShown {
        uint64_t revision = 0;
        QString query;
        bool operator==(const SideShown &) const = default;
    };
    std::optional<SideShown> _sideShown;
    // transport
    QWidget *_transport = nullptr;
    // The two rows of the narrow transport; none in the wide one.
    QWidget *_timeBox = nullptr;
    QWidget *_controlsBox = nullptr;
    kit::ButtonFrame *_play = nullptr;
    QLabel *_positionText = nullptr;
    QWidget *_timeline = nullptr;
    QVBoxLayout *_timelineColumn = nullptr;
    NoteMarks *_marks = nullptr;
    QSlider *_slider = nullptr;
    QLabel *_durationText = nullptr;
    kit::ButtonFrame *_bookmark = nullptr;
    kit::ButtonFrame *_commentButton = nullptr;
    QWidget *_skipBox = nullptr;
    QLabel *_skipLabel = nullptr;
    kit::Switch *_skip = nullptr;
    QComboBox *_speed = nullptr;
    bool _settingSlider = false;
    std::vector<wire::RecordingNoteItem> _markedNotes;
    int64_t _markedTotal = -1;
    QColor _themedText;
    int _gridCols = 0;
    int _gridRows = 0;
};

} // namespace recordings
