#include "app/recordings/player/PlayerScreen.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/recordings/export/ExportDialog.h"
#include "app/recordings/page/RecordingFormats.h"
#include "app/recordings/page/RecordingTexts.h"
#include "app/recordings/service/RecordingPlayer.h"
#include "core_api/ShownText.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/FittedTerminal.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

namespace recordings {

namespace {

using kit::T;

constexpr char32_t kPlayIcon = 0xe037;  // "play_arrow"
constexpr char32_t kPauseIcon = 0xe034; // "pause"
constexpr double kSpeeds[] = {0.5, 1.0, 2.0, 4.0, 8.0};
constexpr int kPositionRole = Qt::UserRole + 1;
constexpr int kTextRole = Qt::UserRole + 2;
// The index of a note among the player's notes; -1 for a hit or a command.
constexpr int kNoteRole = Qt::UserRole + 3;
constexpr int kCommentWidth = 420;
constexpr int kCommentLimit = 2000;

kit::ButtonFrame *button(const QString &label, std::optional<kit::AnyIcon::Source> icon, std::function<void()> action,
                         const QString &key)
{
    auto *b = new kit::ButtonFrame(kit::ButtonTone::secondary, std::move(action), 28);
    b->setLabel(label, icon, 12.5);
    b->setPadding(QMarginsF(10, 0, 10, 0));
    b->setObjectName(key);
    return b;
}

} // namespace

PlayerScreen::PlayerScreen(RecordingPlayer &player, QString language, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), _player(&player), _language(std::move(language))
{
    setObjectName(QStringLiteral("player-screen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *close = button(recordingText(_language, "back"), std::nullopt, std::move(onClose),
                         QStringLiteral("player-close"));
    auto *mark = button(
        recordingText(_language, "bookmark"), std::nullopt,
        [this] {
            if (!_player) return;
            [](QPointer<RecordingPlayer> p) -> QCoro::Task<void> {
                if (p) co_await p->addNote(QString());
            }(_player);
        },
        QStringLiteral("player-bookmark"));
    auto *commentButton = button(
        recordingText(_language, "addComment"), std::nullopt, [this] { comment(); }, QStringLiteral("player-comment"));
    auto *exportButton = button(
        recordingText(_language, "export"), std::nullopt,
        [this] {
            if (_player && _player->service())
                showRecordingExport(this, *_player->service(), _player->recording(), _language);
        },
        QStringLiteral("player-export"));
    auto *date = new kit::ElidedText(recordingDate(_language, player.recording().startedAt), T::font(12.5),
                                     &T::textMuted);
    date->setObjectName(QStringLiteral("player-date"));
    outer->addWidget(new kit::SectionBar(core::shownFromServer(QString::fromStdString(player.recording().title)),
                                         {date, mark, commentButton, exportButton, close}));

    _warning = new QLabel;
    _warning->setObjectName(QStringLiteral("player-warning"));
    _warning->setWordWrap(true);
    _warning->setContentsMargins(16, 6, 16, 6);
    outer->addWidget(_warning);

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(16, 8, 16, 8);
    middle->setSpacing(12);
    _gridCols = player.columns();
    _gridRows = player.rows();
    _terminal = new terminal::FittedTerminal(&player.session(), _gridCols, _gridRows);
    _terminal->setObjectName(QStringLiteral("player-terminal"));
    _terminal->setInsets({8, 8, 8, 8});
    middle->addWidget(_terminal, 3);

    auto *side = new QVBoxLayout;
    side->setSpacing(8);
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("player-search"));
    _search->setPlaceholderText(recordingText(_language, "search"));
    connect(_search, &QLineEdit::returnPressed, this, [this] {
        if (!_player) return;
        [](QPointer<RecordingPlayer> p, QString text) -> QCoro::Task<void> {
            try {
                if (p) co_await p->search(text);
            } catch (const std::exception &e) {
                qDebug() << "Recording not searched:" << e.what();
            }
        }(_player, _search->text());
    });
    side->addWidget(_search);
    _sideTitle = new QLabel;
    side->addWidget(_sideTitle);
    _side = new QListWidget;
    _side->setObjectName(QStringLiteral("player-side"));
    connect(_side, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        if (!_player) return;
        const int64_t at = item->data(kPositionRole).toLongLong();
        const QString text = item->data(kTextRole).toString();
        if (_player->hits() && !text.isEmpty()) _player->showHit(at, text);
        else _player->seek(at);
    });
    _side->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_side, &QListWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QListWidgetItem *item = _side->itemAt(at);
        if (!item) return;
        const int note = item->data(kNoteRole).toInt();
        if (note >= 0) openNoteMenu(note, _side->viewport()->mapToGlobal(at));
    });
    side->addWidget(_side, 1);
    middle->addLayout(side, 1);
    outer->addLayout(middle, 1);

    auto *transport = new QHBoxLayout;
    transport->setContentsMargins(16, 8, 16, 12);
    transport->setSpacing(10);
    _play = button(
        QString(), kit::AnyIcon::Source(kPlayIcon),
        [this] {
            if (_player) _player->toggle();
        },
        QStringLiteral("player-play"));
    transport->addWidget(_play);
    _position = new QSlider(Qt::Horizontal);
    _position->setObjectName(QStringLiteral("player-position"));
    connect(_position, &QSlider::sliderReleased, this, [this] {
        if (_player) _player->seek(_position->value());
    });
    transport->addWidget(_position, 1);
    _clock = new QLabel;
    _clock->setObjectName(QStringLiteral("player-clock"));
    transport->addWidget(_clock);
    _speed = new QComboBox;
    _speed->setObjectName(QStringLiteral("player-speed"));
    for (const double s : kSpeeds) _speed->addItem(QString::number(s) + QStringLiteral("×"), s);
    _speed->setCurrentIndex(1);
    connect(_speed, &QComboBox::activated, this, [this](int index) {
        if (_player) _player->setSpeed(_speed->itemData(index).toDouble());
    });
    transport->addWidget(_speed);
    _skipLabel = new QLabel(recordingText(_language, "skipPauses"));
    transport->addWidget(_skipLabel);
    _skip = new kit::Switch(player.skipPauses(), [this](bool on) {
        if (_player) _player->setSkipPauses(on);
    });
    _skip->setObjectName(QStringLiteral("player-skip-pauses"));
    transport->addWidget(_skip);
    outer->addLayout(transport);

    connect(&player, &RecordingPlayer::changed, this, &PlayerScreen::refresh);
    refresh();
}

void PlayerScreen::paintEvent(QPaintEvent *)
{
    if (_themedText != T::text()) followTheme();
    QPainter p(this);
    p.fillRect(rect(), T::paper());
}

void PlayerScreen::followTheme()
{
    _themedText = T::text();
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, T::text());
    palette.setColor(QPalette::Text, T::text());
    palette.setColor(QPalette::Base, T::field());
    palette.setColor(QPalette::Window, T::paper());
    palette.setColor(QPalette::Button, T::raised());
    palette.setColor(QPalette::ButtonText, T::text());
    palette.setColor(QPalette::Highlight, T::amberWash());
    palette.setColor(QPalette::HighlightedText, T::text());
    palette.setColor(QPalette::PlaceholderText, T::textMuted());
    for (QWidget *w : std::initializer_list<QWidget *>{_search, _side, _sideTitle, _clock, _speed, _skipLabel})
        w->setPalette(palette);
    QPalette warning = palette;
    warning.setColor(QPalette::WindowText, T::warning());
    _warning->setPalette(warning);
}

void PlayerScreen::refresh()
{
    if (!_player) return;
    RecordingPlayer &p = *_player;
    if (p.columns() != _gridCols || p.rows() != _gridRows) {
        _gridCols = p.columns();
        _gridRows = p.rows();
        _terminal->setGridSize(_gridCols, _gridRows);
    }
    _play->setLabel(QString(), kit::AnyIcon::Source(p.playing() ? kPauseIcon : kPlayIcon), 12.5);
    _play->setSemanticLabel(recordingText(_language, p.playing() ? "pause" : "play"));
    if (!_position->isSliderDown()) {
        _position->setRange(0, int(std::min<int64_t>(p.durationMs(), INT32_MAX)));
        _position->setValue(int(std::min<int64_t>(p.positionMs(), INT32_MAX)));
    }
    _clock->setText(playerClock(p.positionMs()) + QStringLiteral(" / ") + playerClock(p.durationMs()));
    _skip->setValue(p.skipPauses());
    QStringList warnings;
    if (!p.intact()) warnings << recordingText(_language, "changed");
    if (p.recording().droppedBytes > 0) warnings << recordingText(_language, "dropped");
    _warning->setText(warnings.join(QLatin1Char(' ')));
    _warning->setVisible(!warnings.isEmpty());
    rebuildSide();
}

void PlayerScreen::rebuildSide()
{
    RecordingPlayer &p = *_player;
    _side->clear();
    const auto add = [&](const QString &text, uint64_t at, const QString &find, int note = -1) {
        auto *item = new QListWidgetItem(playerClock(int64_t(at)) + QStringLiteral("  ") + text);
        item->setData(kPositionRole, qlonglong(at));
        item->setData(kTextRole, find);
        item->setData(kNoteRole, note);
        _side->addItem(item);
    };
    if (p.hits()) {
        _sideTitle->setText(recordingText(_language, "hits"));
        for (const auto &hit : *p.hits())
            add(core::shownFromServer(QString::fromStdString(hit.text)), hit.atMs, _search->text());
        return;
    }
    _sideTitle->setText(recordingText(_language, "commands"));
    for (size_t i = 0; i < p.notes().size(); ++i) {
        const auto &note = p.notes()[i];
        const QString text = note.text.empty() ? recordingText(_language, "bookmark")
                                               : core::shownFromServer(QString::fromStdString(note.text));
        add(QStringLiteral("★ ") + text, note.atMs, QString(), int(i));
    }
    for (const auto &command : p.commands())
        add(core::shownFromServer(QString::fromStdString(command.command)), command.atMs, QString());
}

namespace {

// "Comment at m:ss" over a field of at most 2000 characters; Save answers its text, Cancel or
// dismissing none.
QCoro::Task<std::optional<QString>> askComment(QWidget *context, QString language, int64_t atMs, QString text)
{
    kit::Field::Options options;
    options.hint = recordingText(language, "commentHint");
    options.value = text;
    options.autofocus = true;
    options.maxLines = 4;
    auto *field = new kit::Field(options);
    field->setObjectName(QStringLiteral("player-comment-text"));
    field->setFixedWidth(kCommentWidth);
    auto *cancel = new kit::FlatButton(recordingText(language, "cancel"), nullptr);
    cancel->setObjectName(QStringLiteral("player-comment-cancel"));
    cancel->setOnPressed([cancel] { kit::closeDialogWith(cancel, false); });
    auto *save = new kit::PrimaryButton(recordingText(language, "save"), nullptr);
    save->setObjectName(QStringLiteral("player-comment-save"));
    QPointer<kit::Field> read(field);
    save->setOnPressed(
        [save, read] { kit::closeDialogWith(save, read ? read->text().left(kCommentLimit) : QString()); });
    auto *card = new kit::DialogCard(
        recordingText(language, "commentAt").replace(QStringLiteral("{time}"), playerClock(atMs)), field,
        {cancel, save});
    card->setObjectName(QStringLiteral("player-comment-dialog"));
    const kit::ModalOptions modal;
    const std::optional<QVariant> answer = co_await kit::openDialog(context, card, modal);
    if (!answer || answer->typeId() != QMetaType::QString) co_return std::nullopt;
    co_return answer->toString();
}

} // namespace

void PlayerScreen::comment(const std::optional<wire::RecordingNoteItem> &note)
{
    if (!_player) return;
    // The comment's time is where the dialog opened, however long the answer takes.
    const int64_t at = note ? int64_t(note->atMs) : _player->positionMs();
    if (_player->playing()) _player->toggle();
    [](QPointer<PlayerScreen> self, QPointer<RecordingPlayer> player, std::optional<wire::RecordingNoteItem> note,
       int64_t at) -> QCoro::Task<void> {
        const QString language = self->_language;
        const QString initial = note ? QString::fromStdString(note->text) : QString();
        const std::optional<QString> text = co_await askComment(self, language, at, initial);
        if (!text || text->trimmed().isEmpty() || !player) co_return;
        const QString words = *text;
        try {
            if (note) {
                const wire::RecordingNoteItem edited = *note;
                co_await player->editNote(edited, words);
            } else {
                co_await player->addNote(words, at);
            }
        } catch (const std::exception &e) {
            qDebug() << "Recording note not saved:" << e.what();
        }
        if (self) self->setFocus();
    }(this, _player, note, at);
}

QMenu *PlayerScreen::openNoteMenu(int index, QPoint global)
{
    if (!_player || index < 0 || size_t(index) >= _player->notes().size()) return nullptr;
    const wire::RecordingNoteItem note = _player->notes()[size_t(index)];
    QMenu *menu = kit::makeMenu(this);
    menu->setObjectName(QStringLiteral("player-note-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *edit = menu->addAction(recordingText(_language, note.text.empty() ? "addCommentHere" : "editComment"));
    edit->setObjectName(QStringLiteral("player-note-edit"));
    connect(edit, &QAction::triggered, this, [this, note] { comment(note); });
    QAction *remove = menu->addAction(recordingText(_language, "delete"));
    remove->setObjectName(QStringLiteral("player-note-delete"));
    connect(remove, &QAction::triggered, this, [this, note] {
        [](QPointer<RecordingPlayer> player, wire::RecordingNoteItem note) -> QCoro::Task<void> {
            try {
                if (player) co_await player->removeNote(note);
            } catch (const std::exception &e) {
                qDebug() << "Recording note not deleted:" << e.what();
            }
        }(_player, note);
    });
    menu->popup(global);
    return menu;
}

} // namespace recordings
