#pragma once

// The strip of bookmark and comment marks over a recording's timeline, which the desktop player
// and the phone player share, and the text of a playback speed.

#include "core_api/wire/records/RecordingRecords.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

namespace recordings {

// Each mark centred on its note's place on the track (inset from both ends), tappable to jump
// there: a comment a dot over a line half the strip's height, a bookmark the line alone. Keys
// "player-note-marks" and "player-note-mark-<i>"; an empty strip without notes or length.
class NoteMarks final : public QWidget {
    Q_OBJECT

public:
    // `bookmarkText` names a mark without text to accessibility.
    NoteMarks(std::vector<wire::RecordingNoteItem> notes, int64_t totalMs, std::function<void(int64_t)> onJump,
              QColor colour, int inset, int height, QString bookmarkText, QWidget *parent = nullptr);
    // The left edge of a mark box (14 wide) for a position, in this strip.
    double markLeft(int64_t positionMs) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    std::vector<wire::RecordingNoteItem> _notes;
    int64_t _total;
    int _inset;
    std::vector<QWidget *> _marks;
};

// "1x", "2x", "0.5x": whole speeds without decimals.
QString speedText(double speed);

} // namespace recordings
