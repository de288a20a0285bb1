#include "app/recordings/views/NoteMarks.h"

#include "app/recordings/views/RecordingFormats.h"
#include "core_api/ShownText.h"

#include <QAbstractButton>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace recordings {

namespace {

// One bookmark or comment mark: a comment is a dot over a line half the strip's height, a
// bookmark the line alone at 0.6 of it.
class NoteMark final : public QAbstractButton {
public:
    NoteMark(bool comment, QColor colour, QWidget *parent) : QAbstractButton(parent), _comment(comment), _colour(colour)
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_colour);
        const double h = height();
        const double line = _comment ? h / 2 : h * 0.6;
        p.drawRect(QRectF(width() / 2.0 - 1, h - line, 2, line));
        if (_comment) p.drawEllipse(QRectF(width() / 2.0 - 2.5, h - line - 5, 5, 5));
    }

private:
    bool _comment;
    QColor _colour;
};

} // namespace

QString speedText(double speed)
{
    const bool whole = speed == std::floor(speed);
    return (whole ? QString::number(int64_t(speed)) : QString::number(speed, 'g', 3)) + QLatin1Char('x');
}

NoteMarks::NoteMarks(std::vector<wire::RecordingNoteItem> notes, int64_t totalMs, std::function<void(int64_t)> onJump,
                     QColor colour, int inset, int height, QString bookmarkText, QWidget *parent)
    : QWidget(parent), _notes(std::move(notes)), _total(totalMs), _inset(inset)
{
    setFixedHeight(height);
    if (_notes.empty() || _total < 1) return;
    setObjectName(QStringLiteral("player-note-marks"));
    for (size_t i = 0; i < _notes.size(); ++i) {
        const auto &note = _notes[i];
        auto *mark = new NoteMark(!note.text.empty(), colour, this);
        mark->setObjectName(QStringLiteral("player-note-mark-") + QString::number(i));
        const QString text = note.text.empty() ? bookmarkText
                                               : core::shownFromServer(QString::fromStdString(note.text));
        mark->setAccessibleName(playerClock(int64_t(note.atMs)) + QLatin1Char(' ') + text);
        const int64_t at = int64_t(note.atMs);
        connect(mark, &QAbstractButton::clicked, this, [onJump, at] {
            if (onJump) onJump(at);
        });
        _marks.push_back(mark);
    }
    place();
}

double NoteMarks::markLeft(int64_t positionMs) const
{
    const double track = std::max(1, width() - 2 * _inset);
    const double fraction = _total < 1 ? 0 : std::clamp(double(positionMs) / double(_total), 0.0, 1.0);
    return _inset + fraction * track - 7;
}

void NoteMarks::resizeEvent(QResizeEvent *) { place(); }

void NoteMarks::place()
{
    for (size_t i = 0; i < _marks.size(); ++i)
        _marks[i]->setGeometry(QRect(int(std::lround(markLeft(int64_t(_notes[i].atMs)))), 0, 14, height()));
}

} // namespace recordings
