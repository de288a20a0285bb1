#include "mobile/recordings/PlayerPage.h"

#include "app/kit/QvGlyph.h"
#include "app/kit/RowsModel.h"
#include "app/kit/T.h"
#include "app/recordings/service/RecordingPlayer.h"
#include "app/recordings/views/RecordingFormats.h"
#include "app/recordings/views/RecordingTexts.h"
#include "core_api/ShownText.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/ModelRows.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/Ws.h"
#include "mobile/recordings/ExportPage.h"
#include "mobile/recordings/PhoneTexts.h"
#include "terminal/TerminalTheme.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/FittedTerminal.h"

#include <QAbstractButton>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mobile::recordings {

namespace {

using ::recordings::playerClock;

constexpr char32_t kPlayIcon = 0xe037;     // "play_arrow"
constexpr char32_t kPauseIcon = 0xe034;    // "pause"
constexpr char32_t kBookmarkIcon = 0xe866; // "bookmark_border"
constexpr double kSpeeds[] = {0.5, 1.0, 2.0, 4.0, 8.0};
constexpr size_t kMostHits = 100;
constexpr size_t kMostCommands = 200;

double luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QLabel *clockText(const QString &text, const QColor &colour, const QString &key)
{
    auto *label = new QLabel(text);
    label->setFont(kit::T::monoFont(12));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    if (!key.isEmpty()) label->setObjectName(key);
    return label;
}

// Play or pause: the icon at 24 in the accent colour, 44 by 44, changed as the player plays.
class PlayButton final : public PhonePress {
public:
    PlayButton(std::function<void()> onPressed) : PhonePress(QStringLiteral("player-play"))
    {
        setHighlight(false);
        setFixedSize(44, 44);
        connect(this, &QAbstractButton::clicked, this, [onPressed] { onPressed(); });
    }
    void show(bool playing, const QString &label)
    {
        _playing = playing;
        setAccessibleName(label);
        update();
    }
    bool playing() const { return _playing; }

protected:
    void paintContent(QPainter &p) override
    {
        QColor colour = Ws::accent.resolve(this);
        if (isDown()) colour.setAlphaF(0.55f);
        const QRectF box = rect();
        phoneicon::paint(p, _playing ? kPauseIcon : kPlayIcon,
                         QRectF(box.center().x() - 14, box.center().y() - 14, 28, 28), colour);
    }

private:
    bool _playing = false;
};

} // namespace

// --- the list sheet ---

namespace {

// What a row of the list sheet shows.
struct ListLine {
    int64_t atMs = 0;
    QString text;
    QString tag;
    bool operator==(const ListLine &) const = default;
};

class PlayerListSheet final : public QWidget {
public:
    PlayerListSheet(::recordings::RecordingPlayer &player, QString language, QWidget *parent = nullptr)
        : QWidget(parent), _player(&player), _language(std::move(language))
    {
        setObjectName(QStringLiteral("player-list-sheet"));
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        _barLayout = new QVBoxLayout;
        _barLayout->setContentsMargins(0, 0, 0, 0);
        outer->addLayout(_barLayout);
        _search = new QLineEdit;
        _search->setObjectName(QStringLiteral("player-search"));
        _search->setPlaceholderText(phoneText(_language, "searchText"));
        _search->setClearButtonEnabled(true);
        _search->setMinimumHeight(36);
        connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
            _query = text;
            [](QPointer<::recordings::RecordingPlayer> p, QString q) -> QCoro::Task<void> {
                try {
                    if (p) co_await p->search(q);
                } catch (const std::exception &e) {
                    qDebug() << "Recording not searched:" << e.what();
                }
            }(_player, text);
            refresh();
        });
        auto *searchRow = new QWidget;
        auto *searchLayout = new QHBoxLayout(searchRow);
        searchLayout->setContentsMargins(16, 8, 16, 8);
        searchLayout->addWidget(_search);
        outer->addWidget(searchRow);

        _noHits = new TextBlock(phoneText(_language, "noHits"), Ws::footnote.sized(13), Ws::secondary, 2, 0,
                                Qt::AlignCenter);
        _noHits->setObjectName(QStringLiteral("player-no-hits"));
        _hits = new Section({new ModelRows(_hitRows,
                                           [this](const kit::RowsModel &rows, int at) {
                                               return row(rows.value<ListLine>(at),
                                                          QStringLiteral("player-hit-") + rows.at(at).id);
                                           })},
                            {});
        Section::Options notesOptions;
        notesOptions.header = phoneText(_language, "notes");
        notesOptions.footer = phoneText(_language, "notesNone");
        _notes = new Section(
            {new ModelRows(_noteRows, [this](const kit::RowsModel &rows, int at) { return noteRow(rows, at); })},
            notesOptions);
        _notes->setObjectName(QStringLiteral("player-notes"));
        Section::Options commandOptions;
        commandOptions.footer = phoneText(_language, "noCommands");
        _commands = new Section({new ModelRows(_commandRows,
                                               [this](const kit::RowsModel &rows, int at) {
                                                   return row(rows.value<ListLine>(at),
                                                              QStringLiteral("player-command-") + rows.at(at).id);
                                               })},
                                commandOptions);
        _commands->setObjectName(QStringLiteral("player-commands"));
        outer->addWidget(new SheetList({_noHits, _hits, _notes, _commands}, 24), 1);
        connect(&player, &::recordings::RecordingPlayer::changed, this, &PlayerListSheet::refresh);
        refresh();
    }

private:
    bool searching() const { return !_query.trimmed().isEmpty(); }

    void closeSheet()
    {
        for (QWidget *w = parentWidget(); w; w = w->parentWidget())
            if (auto *sheet = qobject_cast<FittedSheet *>(w)) return sheet->close();
    }

    QWidget *row(const ListLine &line, const QString &key)
    {
        Tile::Parts parts;
        auto *title = new QLabel(line.text);
        title->setFont(kit::T::monoFont(13));
        title->setWordWrap(true);
        title->setMaximumHeight(QFontMetrics(title->font()).lineSpacing() * 2 + 2);
        parts.title = title;
        parts.subtitle = new TextBlock(playerClock(line.atMs) +
                                           (line.tag.isEmpty() ? QString() : QStringLiteral(", ") + line.tag),
                                       Ws::footnote, Ws::secondary);
        QPointer<PlayerListSheet> self(this);
        const int64_t atMs = line.atMs;
        parts.onTap = [self, atMs] {
            if (!self || !self->_player) return;
            if (self->searching()) self->_player->showHit(atMs, self->_query);
            else self->_player->seek(atMs);
            self->closeSheet();
        };
        parts.key = key;
        auto *tile = new Tile(parts);
        tile->setObjectName(key);
        return tile;
    }

    QWidget *noteRow(const kit::RowsModel &rows, int at)
    {
        const QString id = rows.at(at).id;
        const QString key = QStringLiteral("player-note-") + id;
        QPointer<::recordings::RecordingPlayer> player = _player;
        // The note as the player holds it when Delete is pressed; one gone meanwhile is left alone.
        return new SwipeRow(row(rows.value<ListLine>(at), key),
                            {SwipeAction{phoneText(_language, "delete"), kit::QvGlyph::trash, Ws::danger,
                                         [player, id] {
                                             if (!player) return;
                                             for (const auto &note : player->notes())
                                                 if (QString::fromStdString(note.id) == id)
                                                     return void(player->removeNote(note));
                                         },
                                         key + QStringLiteral("-delete")}});
    }

    void refresh()
    {
        if (!_player) return;
        // The bar's title says whether a search is shown.
        const QString title = phoneText(_language, searching() ? "searchText" : "commands");
        if (!_bar || _barTitle != title) {
            if (_bar) _bar->deleteLater();
            SheetBar::Options bar;
            bar.doneLabel = phoneText(_language, "close");
            bar.doneKey = QStringLiteral("player-list-close");
            bar.onDone = [this] { closeSheet(); };
            _bar = new SheetBar(title, bar);
            _barTitle = title;
            _barLayout->addWidget(_bar);
        }
        // The playback poll signals ten times a second: lists that did not change are not read again.
        if (_shown && _shownRevision == _player->listsRevision() && _shownQuery == _query) return;
        _shown = true;
        _shownRevision = _player->listsRevision();
        _shownQuery = _query;
        const auto &hits = _player->hits();
        std::vector<kit::RowsModel::Row> hitRows;
        if (searching() && hits)
            for (size_t i = 0; i < std::min(hits->size(), kMostHits); ++i)
                hitRows.push_back(
                    {QString::number(i),
                     QVariant::fromValue(ListLine{int64_t((*hits)[i].atMs),
                                                  core::shownFromServer(QString::fromStdString((*hits)[i].text)),
                                                  {}})});
        _hitRows.setRows(std::move(hitRows));
        std::vector<kit::RowsModel::Row> noteRows;
        for (const auto &note : _player->notes())
            noteRows.push_back({QString::fromStdString(note.id),
                                QVariant::fromValue(ListLine{
                                    int64_t(note.atMs),
                                    note.text.empty() ? phoneText(_language, "bookmark")
                                                      : core::shownFromServer(QString::fromStdString(note.text)),
                                    {}})});
        _noteRows.setRows(std::move(noteRows));
        std::vector<kit::RowsModel::Row> commandRows;
        const auto &outline = _player->commands();
        for (size_t i = 0; i < std::min(outline.size(), kMostCommands); ++i)
            commandRows.push_back(
                {QString::number(i),
                 QVariant::fromValue(ListLine{int64_t(outline[i].atMs),
                                              core::shownFromServer(QString::fromStdString(outline[i].command)),
                                              phoneText(_language, outline[i].typed ? "typed" : "deduced")})});
        _commandRows.setRows(std::move(commandRows));
        if (auto *footer = qobject_cast<TextBlock *>(_notes->footer()))
            footer->setText(phoneText(_language, _noteRows.rowCount() == 0 ? "notesNone" : "notesSaved"));
        if (auto *footer = qobject_cast<TextBlock *>(_commands->footer()))
            footer->setText(phoneText(_language, outline.empty() ? "noCommands" : "commandsNote"));
        _noHits->setVisible(searching() && hits && hits->empty());
        _hits->setVisible(searching() && hits && !hits->empty());
        _notes->setVisible(!searching());
        _commands->setVisible(!searching());
    }

    QPointer<::recordings::RecordingPlayer> _player;
    QString _language;
    QString _query;
    bool _shown = false;
    uint64_t _shownRevision = 0;
    QString _shownQuery;
    QVBoxLayout *_barLayout = nullptr;
    SheetBar *_bar = nullptr;
    QString _barTitle;
    QLineEdit *_search = nullptr;
    kit::RowsModel _hitRows;
    kit::RowsModel _noteRows;
    kit::RowsModel _commandRows;
    TextBlock *_noHits = nullptr;
    Section *_hits = nullptr;
    Section *_notes = nullptr;
    Section *_commands = nullptr;
};

} // namespace

// --- the page ---

RecordingPlayerPage::RecordingPlayerPage(::recordings::RecordingService &service, wire::RecordingItem item,
                                         terminal::TerminalFont font, terminal::TerminalTheme terminalTheme,
                                         QString language, QWidget *parent)
    : QWidget(parent), _service(&service), _item(std::move(item)), _language(std::move(language)),
      _player(new ::recordings::RecordingPlayer(_item, std::move(font), &service, std::move(terminalTheme), this))
{
    setObjectName(QStringLiteral("recording-player-page"));
    const terminal::TerminalTheme &theme = _player->theme();
    _dark = luminance(theme.background) < 0.5;
    Ws::setBrightness(this, _dark ? kit::Brightness::dark : kit::Brightness::light);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QWidget;
    bar->setFixedHeight(44);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 0, 4, 0);
    barRow->setSpacing(0);
    auto *back = new SheetBackButton(::recordings::recordingText(_language, "recordings"));
    barRow->addWidget(back);
    auto *title = new TextBlock(core::shownFromServer(QString::fromStdString(_item.title)), Ws::body,
                                RoleColor{theme.foreground, theme.foreground}, 1, 600, Qt::AlignCenter);
    title->setObjectName(QStringLiteral("player-title"));
    barRow->addWidget(title, 1);
    barRow->addWidget(new BarButton(
        kit::QvGlyph::search, phoneText(_language, "searchText"), [this] { openList(); }, std::nullopt,
        QStringLiteral("player-list")));
    QPointer<RecordingPlayerPage> self(this);
    barRow->addWidget(new BarButton(
        kit::QvGlyph::share, phoneText(_language, "exportReport"),
        [self] {
            if (!self || !self->_service) return;
            if (auto *navigator = PhoneNavigator::of(self))
                navigator->push(new RecordingExportPage(*self->_service, self->_item, self->_language));
        },
        std::nullopt, QStringLiteral("player-export")));
    outer->addWidget(bar);

    auto *warnings = new QVBoxLayout;
    warnings->setContentsMargins(16, 0, 16, 0);
    _changed = new TextBlock(::recordings::recordingText(_language, "changed"), Ws::footnote.sized(13), Ws::danger, 3);
    _changed->setObjectName(QStringLiteral("player-changed"));
    warnings->addWidget(_changed);
    _dropped = new TextBlock(phoneText(_language, "dropped"), Ws::footnote.sized(13), Ws::secondary, 3);
    _dropped->setObjectName(QStringLiteral("player-dropped"));
    _dropped->setVisible(_item.droppedBytes > 0);
    warnings->addWidget(_dropped);
    outer->addLayout(warnings);

    _terminal = new terminal::FittedTerminal(&_player->session(), _player->columns(), _player->rows());
    _terminal->setObjectName(QStringLiteral("player-screen"));
    _terminal->setInsets({4, 4, 4, 4});
    outer->addWidget(_terminal, 1);

    auto *transport = new QWidget;
    transport->setObjectName(QStringLiteral("player-transport"));
    auto *rows = new QVBoxLayout(transport);
    rows->setContentsMargins(12, 6, 12, 10);
    rows->setSpacing(4);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    _position = nullptr;
    auto *position = clockText(playerClock(0), Ws::label.on(_dark), QStringLiteral("player-position"));
    first->addWidget(position);
    _timeline = new QVBoxLayout;
    _timeline->setSpacing(0);
    _slider = new QSlider(Qt::Horizontal);
    _slider->setObjectName(QStringLiteral("player-slider"));
    connect(_slider, &QSlider::sliderPressed, this, [this] { _sliding = true; });
    connect(_slider, &QSlider::sliderReleased, this, [this] {
        _sliding = false;
        _player->seek(_slider->value());
    });
    connect(_slider, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove) _player->seek(_slider->sliderPosition());
    });
    _timeline->addWidget(_slider);
    first->addLayout(_timeline, 1);
    auto *duration = clockText(playerClock(0), Ws::secondary.on(_dark), QStringLiteral("player-duration"));
    first->addWidget(duration);
    rows->addLayout(first);

    auto *second = new QHBoxLayout;
    second->setSpacing(4);
    auto *play = new PlayButton([this] { _player->toggle(); });
    _play = play;
    second->addWidget(play);
    second->addWidget(new BarButton(
        kBookmarkIcon, phoneText(_language, "noteButton"), [this] { addNote(); }, std::nullopt,
        QStringLiteral("player-note")));
    second->addStretch(1);
    auto *skipLabel = new TextBlock(::recordings::recordingText(_language, "skipPauses"), Ws::subhead, Ws::label);
    second->addWidget(skipLabel);
    _skip = new HapticSwitch(
        _player->skipPauses(), [this](bool on) { _player->setSkipPauses(on); }, std::nullopt,
        QStringLiteral("player-skip-pauses"));
    _skip->setAccessibleName(::recordings::recordingText(_language, "skipPauses"));
    second->addWidget(_skip);
    auto *speed = new BarText(
        speedText(_player->speed()), [this] { chooseSpeed(); }, false, QStringLiteral("player-speed"));
    speed->setMinimumSize(52, 44);
    speed->setAccessibleName(phoneText(_language, "speed"));
    _speed = speed;
    second->addWidget(speed);
    rows->addLayout(second);
    outer->addWidget(transport);

    // Kept as members through their keys: the clocks are labels of their own.
    connect(_player, &::recordings::RecordingPlayer::changed, this, &RecordingPlayerPage::refresh);
    refresh();
}

RecordingPlayerPage::~RecordingPlayerPage() { _player->dispose(); }

void RecordingPlayerPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), _player->theme().background);
}

void RecordingPlayerPage::placeMarks(int64_t total)
{
    if (_marks) _marks->deleteLater();
    QPointer<::recordings::RecordingPlayer> player = _player;
    _marks = new NoteMarks(
        _player->notes(), total,
        [player](int64_t at) {
            if (player) player->seek(at);
        },
        Ws::accent.on(_dark), 14, 14, phoneText(_language, "bookmark"));
    _timeline->insertWidget(0, _marks);
}

void RecordingPlayerPage::refresh()
{
    const int64_t total = _player->durationMs() > 0 ? _player->durationMs() : 1;
    _changed->setVisible(!_player->intact());
    if (auto *position = findChild<QLabel *>(QStringLiteral("player-position")))
        position->setText(playerClock(_player->positionMs()));
    if (auto *duration = findChild<QLabel *>(QStringLiteral("player-duration")))
        duration->setText(playerClock(_player->durationMs()));
    _slider->setRange(0, int(std::min<int64_t>(total, std::numeric_limits<int>::max())));
    if (!_sliding) _slider->setValue(int(std::clamp<int64_t>(_player->positionMs(), 0, total)));
    // The marks follow the notes and the length; the playback poll alone changes neither.
    if (!_marks || _marksRevision != _player->listsRevision() || _marksTotal != total) {
        _marksRevision = _player->listsRevision();
        _marksTotal = total;
        placeMarks(total);
    }
    static_cast<PlayButton *>(_play)->show(
        _player->playing(), ::recordings::recordingText(_language, _player->playing() ? "pause" : "play"));
    _skip->setValue(_player->skipPauses());
    if (auto *speed = qobject_cast<BarText *>(_speed)) speed->setText(speedText(_player->speed()));
}

void RecordingPlayerPage::openList() { FittedSheet::open(this, new PlayerListSheet(*_player, _language)); }

QCoro::Task<void> RecordingPlayerPage::chooseSpeed()
{
    QPointer<RecordingPlayerPage> self(this);
    std::vector<SheetAction> actions;
    for (const double speed : kSpeeds) {
        SheetAction action;
        action.label = speedText(speed);
        action.value = speed;
        action.key = QStringLiteral("player-speed-") + speedText(speed);
        actions.push_back(action);
    }
    const QString title = phoneText(_language, "speed");
    const QVariant chosen = co_await PhoneDialogs::chooseAction(this, actions, title);
    if (!self || !chosen.isValid()) co_return;
    _player->setSpeed(chosen.toDouble());
}

QCoro::Task<void> RecordingPlayerPage::addNote()
{
    QPointer<RecordingPlayerPage> self(this);
    const int64_t at = _player->positionMs();
    if (_player->playing()) _player->toggle();
    const QString title = phoneText(_language, "commentAt", playerClock(at));
    SheetAction bookmark;
    bookmark.label = phoneText(_language, "addBookmark");
    bookmark.value = 1;
    bookmark.key = QStringLiteral("note-bookmark");
    SheetAction comment;
    comment.label = phoneText(_language, "addComment");
    comment.value = 2;
    comment.key = QStringLiteral("note-comment");
    const std::vector<SheetAction> choices{bookmark, comment};
    const QVariant chosen = co_await PhoneDialogs::chooseAction(this, choices, title);
    if (!self || !chosen.isValid()) co_return;
    if (chosen.toInt() == 1) {
        co_await self->_player->addNote(QString(), at);
        co_return;
    }
    const QString hint = phoneText(_language, "commentHint");
    const QString save = phoneText(_language, "save");
    const QString empty;
    const std::optional<QString> text = co_await PhoneDialogs::askText(this, title, hint, empty, save);
    if (!self || !text || text->trimmed().isEmpty()) co_return;
    co_await self->_player->addNote(*text, at);
}

} // namespace mobile::recordings
