#include "app/recordings/player/PlayerScreen.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/recordings/service/RecordingPlayer.h"
#include "app/recordings/views/ExportDialog.h"
#include "app/recordings/views/NoteMarks.h"
#include "app/recordings/views/RecordingFormats.h"
#include "app/recordings/views/RecordingTexts.h"
#include "core_api/ShownText.h"
#include "l10n/gen/Texts.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/FittedTerminal.h"

#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace recordings {

namespace {

using kit::T;

constexpr char32_t kPlayerPlayIcon = 0xe037;     // "play_arrow"
constexpr char32_t kPlayerPauseIcon = 0xe034;    // "pause"
constexpr char32_t kPlayerBookmarkIcon = 0xe867; // "bookmark_border"
constexpr char32_t kPlayerCommentIcon = 0xe0b9;  // "comment"
constexpr char32_t kPlayerShareIcon = 0xe80d;    // "share"
constexpr char32_t kPlayerSidebarIcon = 0xf114;  // "view_sidebar"
constexpr double kPlayerSpeeds[] = {0.5, 1.0, 2.0, 4.0, 8.0};
constexpr int kPlayerCommentWidth = 420;
constexpr int kPlayerCommentLimit = 2000;
constexpr int kPlayerBarHeight = 52;
constexpr int kPlayerWideTransport = 56;
constexpr int kPlayerTimelineRow = 50;

// The application's style, but a left click on a slider's track sets the value at the click.
class TrackClickStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *answer) const override
    {
        if (hint == QStyle::SH_Slider_AbsoluteSetButtons) return int(Qt::LeftButton);
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};
constexpr int kPlayerControlsRow = 40;
constexpr int kPlayerMarksInset = 24;
constexpr int kPlayerMarksHeight = 12;

// A strip with a one-pixel rule along one edge in the line colour.
class PlayerRuledStrip final : public QWidget {
public:
    PlayerRuledStrip(Qt::Edge edge, QWidget *parent = nullptr) : QWidget(parent), _edge(edge) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), T::paper());
        const QRect r = rect();
        const QRect rule = _edge == Qt::TopEdge ? QRect(0, 0, r.width(), 1)
            : _edge == Qt::BottomEdge           ? QRect(0, r.height() - 1, r.width(), 1)
                                                : QRect(0, 0, 1, r.height());
        p.fillRect(rule, T::line());
    }

private:
    Qt::Edge _edge;
};

// Text painted in a colour of the theme in force, wrapped to the width, at most `lines` lines
// with an ellipsis on the last.
class PlayerPaintedText final : public QWidget {
public:
    PlayerPaintedText(const QString &text, QFont font, QColor (*colour)(), int lines, QWidget *parent = nullptr)
        : QWidget(parent), _text(text), _colour(colour), _lines(lines)
    {
        setFont(font);
        setAccessibleName(text);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    const QString &text() const { return _text; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return int(shownLines(width).size()) * fontMetrics().height(); }
    QSize sizeHint() const override { return {120, heightForWidth(width() > 0 ? width() : 120)}; }
    QSize minimumSizeHint() const override { return {20, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(_colour());
        const int line = fontMetrics().height();
        int y = 0;
        for (const QString &shown : shownLines(width())) {
            p.drawText(QRect(0, y, width(), line), Qt::AlignLeft | Qt::AlignVCenter, shown);
            y += line;
        }
    }

private:
    std::vector<QString> shownLines(int width) const
    {
        std::vector<QString> out;
        const QFontMetrics metrics = fontMetrics();
        width = std::max(width, 10);
        QString rest = _text.simplified();
        while (!rest.isEmpty() && int(out.size()) < _lines) {
            if (int(out.size()) == _lines - 1 || metrics.horizontalAdvance(rest) <= width) {
                out.push_back(metrics.elidedText(rest, Qt::ElideRight, width));
                break;
            }
            // The longest head that fits, broken at the last space when there is one.
            int fits = 1;
            while (fits < rest.size() && metrics.horizontalAdvance(rest.left(fits + 1)) <= width) ++fits;
            const int space = rest.left(fits + 1).lastIndexOf(QLatin1Char(' '));
            const int cut = space > 0 ? space : fits;
            out.push_back(rest.left(cut));
            rest = rest.mid(cut).trimmed();
        }
        if (out.empty()) out.emplace_back();
        return out;
    }

    QString _text;
    QColor (*_colour)();
    int _lines;
};

// One timed row of the side panel: the time in a column 46 wide, the text on at most two lines
// and an optional tag, on a highlighted background while hovered.
class PlayerTimedRow final : public kit::HoverBox {
public:
    PlayerTimedRow(int64_t atMs, const QString &text, const QString &tag, kit::HoverBox::Actions actions)
        : kit::HoverBox(std::move(actions))
    {
        auto *content = new QWidget;
        auto *row = new QHBoxLayout(content);
        row->setContentsMargins(12, 5, 12, 5);
        row->setSpacing(0);
        auto *time = new PlayerPaintedText(playerClock(atMs), T::monoFont(11.5), &T::textMuted, 1);
        time->setObjectName(QStringLiteral("player-row-time"));
        time->setFixedWidth(46);
        row->addWidget(time, 0, Qt::AlignTop);
        _text = new PlayerPaintedText(text, T::monoFont(12), &T::text, 2);
        _text->setObjectName(QStringLiteral("player-row-text"));
        row->addWidget(_text, 1);
        if (!tag.isEmpty()) {
            row->addSpacing(6);
            _tag = new PlayerPaintedText(tag, T::font(10.5), &T::textMuted, 1);
            _tag->setObjectName(QStringLiteral("player-row-tag"));
            _tag->setFixedWidth(QFontMetrics(T::font(10.5)).horizontalAdvance(tag) + 2);
            row->addWidget(_tag, 0, Qt::AlignTop);
        }
        setContent(content);
        setAccessibleName(text);
        setAccessibleDescription(tag);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (hovered()) {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(T::raised());
            p.drawPath(T::shape(QRectF(rect()).adjusted(2, 1, -2, -1), 6));
        }
        kit::HoverBox::paintEvent(event);
    }

private:
    PlayerPaintedText *_text = nullptr;
    PlayerPaintedText *_tag = nullptr;
};

// A scrolling column of the side panel's rows, on the panel's colour.
QScrollArea *playerScrollingList(const QString &key)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(key);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

kit::ButtonFrame *playerIconButton(char32_t icon, const QString &tip, std::function<void()> action, const QString &key)
{
    auto *b = new kit::ButtonFrame(kit::ButtonTone::ghost, std::move(action), 30);
    b->setLabel(QString(), kit::AnyIcon::Source(icon), 13);
    b->setPadding(QMarginsF(7, 0, 7, 0));
    b->setToolTip(tip);
    b->setSemanticLabel(tip);
    b->setObjectName(key);
    return b;
}

kit::FlatButton *playerFlatButton(const QString &label, std::optional<char32_t> icon, std::function<void()> action,
                                  const QString &key)
{
    kit::FlatButton::Options options;
    if (icon) options.icon = kit::AnyIcon::Source(*icon);
    options.height = 30;
    auto *b = new kit::FlatButton(label, std::move(action), options);
    b->setObjectName(key);
    return b;
}

QLabel *playerWarningStrip(const QString &text, const QString &key)
{
    auto *label = new QLabel(text);
    label->setObjectName(key);
    label->setWordWrap(true);
    label->setContentsMargins(16, 6, 16, 6);
    label->setFont(T::font(12.5));
    label->setAutoFillBackground(true);
    return label;
}

bool sameNoteMarks(const std::vector<wire::RecordingNoteItem> &a, const std::vector<wire::RecordingNoteItem> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto &x, const auto &y) {
        return x.id == y.id && x.atMs == y.atMs && x.text == y.text;
    });
}

// Drops a widget's layout (and the layouts inside it), leaving the widgets to their parent.
void dropLayoutOf(QWidget *widget) { delete widget->layout(); }

} // namespace

PlayerScreen::PlayerScreen(RecordingPlayer &player, QString language, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), _player(&player), _language(std::move(language))
{
    setObjectName(QStringLiteral("player-screen"));
    setFocusPolicy(Qt::StrongFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    buildBar(std::move(onClose));
    outer->addWidget(_bar);
    _changed = playerWarningStrip(recordingText(_language, "changed"), QStringLiteral("player-warning-changed"));
    outer->addWidget(_changed);
    _dropped = playerWarningStrip(recordingText(_language, "dropped"), QStringLiteral("player-warning-dropped"));
    outer->addWidget(_dropped);

    _body = new QWidget;
    _body->setObjectName(QStringLiteral("player-body"));
    _body->installEventFilter(this);
    _gridCols = player.columns();
    _gridRows = player.rows();
    _terminalRoom = new QScrollArea(_body);
    _terminalRoom->setObjectName(QStringLiteral("player-terminal-room"));
    _terminalRoom->setFrameShape(QFrame::NoFrame);
    _terminalRoom->setWidgetResizable(true);
    _terminalRoom->setFocusPolicy(Qt::NoFocus);
    _terminalRoom->viewport()->setAutoFillBackground(false);
    _terminal = new terminal::FittedTerminal(&player.session(), _gridCols, _gridRows);
    _terminal->setObjectName(QStringLiteral("player-terminal"));
    _terminal->setInsets({8, 8, 8, 8});
    _terminal->setReadableFontSize(kReadableFont);
    _terminalRoom->setWidget(_terminal);
    // The room filled its widget with the window's plain grey; the player's paper shows beside a
    // recording narrower than the room.
    _terminal->setAutoFillBackground(false);
    // The view takes the wheel for its own scrollback; a sideways turn moves the room.
    _terminal->view().installEventFilter(this);
    buildPanel();
    outer->addWidget(_body, 1);
    buildTransport();
    outer->addWidget(_transport);

    connect(&player, &RecordingPlayer::changed, this, &PlayerScreen::refresh);
    relayout();
    refresh();
}

void PlayerScreen::buildBar(std::function<void()> onClose)
{
    _bar = new PlayerRuledStrip(Qt::BottomEdge);
    _bar->setObjectName(QStringLiteral("player-bar"));
    _bar->setFixedHeight(kPlayerBarHeight);
    const QString title = core::shownFromServer(QString::fromStdString(_player->recording().title));
    _title = new kit::ElidedText(title, T::font(15, 600), &T::text, _bar);
    _title->setObjectName(QStringLiteral("player-title"));
    const QString date = recordingDate(_language, _player->recording().startedAt);
    _date = new kit::ElidedText(date, T::font(12.5), &T::textMuted, _bar);
    _dateNarrow = new kit::ElidedText(date, T::font(11.5), &T::textMuted, _bar);
    const auto exportReport = [this] {
        if (_player && _player->service())
            showRecordingExport(this, *_player->service(), _player->recording(), _language);
    };
    _panelToggle = playerIconButton(
        kPlayerSidebarIcon, recordingText(_language, "commands"), [this] { togglePanel(); },
        QStringLiteral("player-panel-toggle"));
    _panelToggle->setParent(_bar);
    _exportIcon = playerIconButton(kPlayerShareIcon, recordingText(_language, "export"), exportReport, QString());
    _exportIcon->setParent(_bar);
    _exportFlat = playerFlatButton(recordingText(_language, "export"), kPlayerShareIcon, exportReport, QString());
    _exportFlat->setParent(_bar);
    _close = playerFlatButton(recordingText(_language, "close"), std::nullopt, std::move(onClose),
                              QStringLiteral("player-close"));
    _close->setParent(_bar);
}

void PlayerScreen::buildPanel()
{
    _panel = new PlayerRuledStrip(Qt::LeftEdge, _body);
    _panel->setObjectName(QStringLiteral("player-panel"));
    auto *side = new QVBoxLayout(_panel);
    side->setContentsMargins(13, 12, 12, 12);
    side->setSpacing(8);
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("player-search"));
    _search->setPlaceholderText(recordingText(_language, "searchText"));
    _search->setClearButtonEnabled(true);
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!_player) return;
        [](QPointer<RecordingPlayer> p, QString text) -> QCoro::Task<void> {
            try {
                if (p) co_await p->search(text);
            } catch (const std::exception &e) {
                qDebug() << "Recording not searched:" << e.what();
            }
        }(_player, text);
    });
    side->addWidget(_search);
    _side = new QStackedWidget;
    _side->setObjectName(QStringLiteral("player-side"));
    _listScroll = playerScrollingList(QStringLiteral("player-commands"));
    _side->addWidget(_listScroll);
    _notFound = new PlayerPaintedText(recordingText(_language, "notFound"), T::font(12.5), &T::textMuted, 3);
    _notFound->setObjectName(QStringLiteral("player-not-found"));
    auto *notFoundBox = new QWidget;
    auto *notFoundColumn = new QVBoxLayout(notFoundBox);
    notFoundColumn->setContentsMargins(12, 8, 12, 8);
    notFoundColumn->addWidget(_notFound);
    notFoundColumn->addStretch(1);
    _side->addWidget(notFoundBox);
    _hitsScroll = playerScrollingList(QStringLiteral("player-hits"));
    _side->addWidget(_hitsScroll);
    side->addWidget(_side, 1);
}

void PlayerScreen::buildTransport()
{
    _transport = new PlayerRuledStrip(Qt::TopEdge);
    _transport->setObjectName(QStringLiteral("player-transport"));
    _play = playerIconButton(
        kPlayerPlayIcon, recordingText(_language, "play"),
        [this] {
            if (_player) _player->toggle();
        },
        QStringLiteral("player-play"));
    _positionText = new QLabel;
    _positionText->setObjectName(QStringLiteral("player-position"));
    _positionText->setFont(T::monoFont(12.5));
    _durationText = new QLabel;
    _durationText->setObjectName(QStringLiteral("player-duration"));
    _durationText->setFont(T::monoFont(12.5));
    _timeline = new QWidget;
    _timeline->setObjectName(QStringLiteral("player-timeline"));
    _timelineColumn = new QVBoxLayout(_timeline);
    _timelineColumn->setContentsMargins(0, 0, 0, 0);
    _timelineColumn->setSpacing(0);
    _slider = new QSlider(Qt::Horizontal);
    _slider->setObjectName(QStringLiteral("player-slider"));
    // Read out by its purpose, not as a bare slider.
    _slider->setAccessibleName(recordingText(_language, "timeline"));
    // A click on the track seeks there, as dragging does; the platform's style would step a page.
    auto *clickToSeek = new TrackClickStyle;
    clickToSeek->setParent(_slider);
    _slider->setStyle(clickToSeek);
    connect(_slider, &QSlider::valueChanged, this, [this](int value) {
        if (_settingSlider || !_player) return;
        _player->seek(value);
    });
    _timelineColumn->addWidget(_slider);
    _bookmark = playerIconButton(
        kPlayerBookmarkIcon, recordingText(_language, "addBookmark"),
        [this] {
            if (!_player) return;
            [](QPointer<RecordingPlayer> p) -> QCoro::Task<void> {
                if (p) co_await p->addNote(QString());
            }(_player);
        },
        QStringLiteral("player-bookmark"));
    _commentButton = playerIconButton(
        kPlayerCommentIcon, recordingText(_language, "addComment"), [this] { comment(); },
        QStringLiteral("player-comment"));
    _skipBox = new QWidget;
    _skipBox->setObjectName(QStringLiteral("player-skip-pauses"));
    _skipBox->setToolTip(recordingText(_language, "skipPausesTip"));
    auto *skipRow = new QHBoxLayout(_skipBox);
    skipRow->setContentsMargins(0, 0, 0, 0);
    skipRow->setSpacing(6);
    _skipLabel = new QLabel(recordingText(_language, "skipPauses"));
    _skipLabel->setFont(T::font(12.5));
    _skipLabel->setCursor(Qt::PointingHandCursor);
    _skipLabel->installEventFilter(this);
    skipRow->addWidget(_skipLabel);
    _skip = new kit::Switch(_player->skipPauses(), [this](bool on) {
        if (_player) _player->setSkipPauses(on);
    });
    _skip->setObjectName(QStringLiteral("player-skip-switch"));
    _skip->setAccessibleName(recordingText(_language, "skipPauses"));
    skipRow->addWidget(_skip);
    _speed = new QComboBox;
    _speed->setObjectName(QStringLiteral("player-speed"));
    _speed->setToolTip(recordingText(_language, "speed"));
    for (const double s : kPlayerSpeeds) _speed->addItem(speedText(s), s);
    _speed->setCurrentIndex(1);
    connect(_speed, &QComboBox::activated, this, [this](int index) {
        if (!_player) return;
        const QVariant chosen = _speed->itemData(index);
        _player->setSpeed(chosen.isValid() ? chosen.toDouble() : 1.0);
    });
    for (QWidget *w : std::initializer_list<QWidget *>{_play, _positionText, _timeline, _durationText, _bookmark,
                                                       _commentButton, _skipBox, _speed})
        w->setParent(_transport);
}

// The bar, the body and the transport for the width: side by side from 760 on, else stacked
// with the panel over the terminal while asked for.
void PlayerScreen::relayout()
{
    const bool narrow = width() < kNarrowBelow;
    if (_laidOut && narrow == _narrow) return;
    const bool wasNarrow = _narrow;
    _narrow = narrow;
    // Each time the layout turns narrow the panel starts hidden.
    if (narrow && (!_laidOut || !wasNarrow)) _panelShown = false;
    _laidOut = true;

    dropLayoutOf(_bar);
    auto *bar = new QHBoxLayout(_bar);
    bar->setContentsMargins(16, 0, 12, 1);
    bar->setSpacing(8);
    _date->setVisible(!narrow);
    _dateNarrow->setVisible(narrow);
    _date->setObjectName(narrow ? QString() : QStringLiteral("player-date"));
    _dateNarrow->setObjectName(narrow ? QStringLiteral("player-date") : QString());
    if (narrow) {
        auto *stack = new QVBoxLayout;
        stack->setSpacing(1);
        stack->addStretch(1);
        stack->addWidget(_title);
        stack->addWidget(_dateNarrow);
        stack->addStretch(1);
        bar->addLayout(stack, 1);
    } else {
        bar->addWidget(_title, 0);
        bar->addSpacing(16);
        bar->addWidget(_date, 1);
    }
    _panelToggle->setVisible(narrow);
    _exportIcon->setVisible(narrow);
    _exportFlat->setVisible(!narrow);
    _exportIcon->setObjectName(narrow ? QStringLiteral("player-export") : QString());
    _exportFlat->setObjectName(narrow ? QString() : QStringLiteral("player-export"));
    if (narrow) {
        bar->addWidget(_panelToggle);
        bar->addWidget(_exportIcon);
    } else {
        bar->addWidget(_exportFlat);
    }
    bar->addWidget(_close);

    QWidget *oldTime = _timeBox;
    QWidget *oldControls = _controlsBox;
    _timeBox = nullptr;
    _controlsBox = nullptr;
    dropLayoutOf(_transport);
    if (narrow) {
        _transport->setFixedHeight(kPlayerTimelineRow + kPlayerControlsRow + 1);
        auto *column = new QVBoxLayout(_transport);
        column->setContentsMargins(12, 1, 12, 0);
        column->setSpacing(0);
        _timeBox = new QWidget(_transport);
        _timeBox->setFixedHeight(kPlayerTimelineRow);
        auto *timeRow = new QHBoxLayout(_timeBox);
        timeRow->setContentsMargins(0, 0, 0, 0);
        timeRow->setSpacing(8);
        timeRow->addWidget(_positionText);
        timeRow->addWidget(_timeline, 1);
        timeRow->addWidget(_durationText);
        column->addWidget(_timeBox);
        _controlsBox = new QWidget(_transport);
        _controlsBox->setFixedHeight(kPlayerControlsRow);
        auto *controls = new QHBoxLayout(_controlsBox);
        controls->setContentsMargins(0, 0, 0, 0);
        controls->setSpacing(0);
        controls->addWidget(_play);
        controls->addWidget(_bookmark);
        controls->addWidget(_commentButton);
        controls->addStretch(1);
        controls->addWidget(_skipBox, 0, Qt::AlignRight);
        controls->addSpacing(10);
        controls->addWidget(_speed);
        column->addWidget(_controlsBox);
    } else {
        _transport->setFixedHeight(kPlayerWideTransport);
        auto *row = new QHBoxLayout(_transport);
        row->setContentsMargins(12, 1, 16, 0);
        row->setSpacing(0);
        row->addWidget(_play);
        row->addSpacing(6);
        row->addWidget(_positionText);
        row->addSpacing(8);
        row->addWidget(_timeline, 1);
        row->addSpacing(8);
        row->addWidget(_durationText);
        row->addSpacing(10);
        row->addWidget(_bookmark);
        row->addWidget(_commentButton);
        row->addSpacing(6);
        row->addWidget(_skipBox);
        row->addSpacing(10);
        row->addWidget(_speed);
    }
    // The rows of before are empty now that their controls moved.
    delete oldTime;
    delete oldControls;
    for (QWidget *w : std::initializer_list<QWidget *>{_play, _positionText, _timeline, _durationText, _bookmark,
                                                       _commentButton, _skipBox, _speed})
        w->show();
    _panel->setGraphicsEffect(nullptr);
    if (narrow) {
        auto *shadow = new QGraphicsDropShadowEffect;
        shadow->setBlurRadius(18);
        shadow->setOffset(0, 0);
        shadow->setColor(QColor(0, 0, 0, int(0.2 * 255)));
        _panel->setGraphicsEffect(shadow);
    }
    placeBody();
}

void PlayerScreen::placeBody()
{
    const QRect box = _body->rect();
    if (_narrow) {
        _terminalRoom->setGeometry(box);
        const int width = std::min(box.width(), kOverlayMax);
        _panel->setGeometry(box.width() - width, 0, width, box.height());
        _panel->setVisible(_panelShown);
        _panel->raise();
    } else {
        const int terminalWidth = std::max(0, box.width() - kPanelWidth);
        _terminalRoom->setGeometry(0, 0, terminalWidth, box.height());
        _panel->setGeometry(terminalWidth, 0, kPanelWidth, box.height());
        _panel->setVisible(true);
    }
    _panelToggle->setTone(_narrow && _panelShown ? kit::ButtonTone::secondary : kit::ButtonTone::ghost);
}

void PlayerScreen::togglePanel()
{
    if (!_narrow) return;
    _panelShown = !_panelShown;
    placeBody();
}

void PlayerScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void PlayerScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setFocus();
}

bool PlayerScreen::event(QEvent *event)
{
    // Space and the arrows are the screen's own while it has the focus, before any shortcut.
    if (event->type() == QEvent::ShortcutOverride && hasFocus()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Space || key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

bool PlayerScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _body && event->type() == QEvent::Resize) placeBody();
    if (_terminal && watched == &_terminal->view() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        QScrollBar *bar = _terminalRoom->horizontalScrollBar();
        // A sideways wheel or pad, or Shift with the wheel, as in other wide views.
        const bool shifted = wheel->modifiers() & Qt::ShiftModifier;
        const QPoint pixels = wheel->pixelDelta();
        const QPoint angle = wheel->angleDelta();
        const int across = shifted ? (pixels.isNull() ? angle.y() : pixels.y())
                                   : (pixels.isNull() ? angle.x() : pixels.x());
        const bool sideways = shifted || std::abs(angle.x()) > std::abs(angle.y());
        if (sideways && bar->maximum() > 0) {
            const int step = pixels.isNull() ? across * bar->singleStep() * 3 / 120 : across;
            bar->setValue(bar->value() - step);
            return true;
        }
    }
    // A tap on the label turns the switch too.
    if (watched == _skipLabel && event->type() == QEvent::MouseButtonRelease && _player) {
        _player->setSkipPauses(!_player->skipPauses());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PlayerScreen::keyPressEvent(QKeyEvent *event)
{
    // Only the screen's own focus: a space typed into the search or a dialog stays text there.
    if (!_player || event->isAutoRepeat() || !hasFocus() || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int64_t end = std::max<int64_t>(0, _player->durationMs());
    switch (event->key()) {
    case Qt::Key_Space:
        _player->toggle();
        break;
    case Qt::Key_Left:
        _player->seek(std::clamp<int64_t>(_player->positionMs() - kStepMs, 0, end));
        break;
    case Qt::Key_Right:
        _player->seek(std::clamp<int64_t>(_player->positionMs() + kStepMs, 0, end));
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void PlayerScreen::jump(int64_t positionMs)
{
    if (_player) _player->seek(positionMs);
    setFocus();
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
    palette.setColor(QPalette::Base, T::paper());
    palette.setColor(QPalette::Window, T::paper());
    palette.setColor(QPalette::Button, T::raised());
    palette.setColor(QPalette::ButtonText, T::text());
    palette.setColor(QPalette::Highlight, T::amberWash());
    palette.setColor(QPalette::HighlightedText, T::text());
    palette.setColor(QPalette::PlaceholderText, T::textMuted());
    for (QWidget *w :
         std::initializer_list<QWidget *>{_side, _positionText, _durationText, _speed, _skipLabel, _slider})
        w->setPalette(palette);
    QPalette field = palette;
    field.setColor(QPalette::Base, T::field());
    _search->setPalette(field);
    QPalette warning = palette;
    warning.setColor(QPalette::WindowText, T::warning());
    warning.setColor(QPalette::Window, T::raised());
    _changed->setPalette(warning);
    _dropped->setPalette(warning);
    // The marks take the accent of the new palette, out of this paint.
    QMetaObject::invokeMethod(
        this,
        [this] {
            _markedTotal = -1;
            rebuildMarks();
        },
        Qt::QueuedConnection);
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
    _play->setLabel(QString(), kit::AnyIcon::Source(p.playing() ? kPlayerPauseIcon : kPlayerPlayIcon), 13);
    const QString playLabel = recordingText(_language, p.playing() ? "pause" : "play");
    _play->setSemanticLabel(playLabel);
    _play->setToolTip(playLabel);
    const int64_t total = p.durationMs() > 0 ? p.durationMs() : 1;
    if (!_slider->isSliderDown()) {
        _settingSlider = true;
        _slider->setRange(0, int(std::min<int64_t>(total, INT32_MAX)));
        _slider->setValue(int(std::clamp<int64_t>(p.positionMs(), 0, std::min<int64_t>(total, INT32_MAX))));
        _settingSlider = false;
    }
    _positionText->setText(playerClock(p.positionMs()));
    _durationText->setText(playerClock(p.durationMs()));
    _skip->setValue(p.skipPauses());
    for (int i = 0; i < _speed->count(); ++i)
        if (qFuzzyCompare(_speed->itemData(i).toDouble(), p.speed())) _speed->setCurrentIndex(i);
    _changed->setVisible(!p.intact());
    _dropped->setVisible(p.recording().droppedBytes > 0);
    rebuildMarks();
    rebuildSide();
}

// The marks over the timeline follow the notes and the length.
void PlayerScreen::rebuildMarks()
{
    if (!_player) return;
    const int64_t total = _player->durationMs() > 0 ? _player->durationMs() : 1;
    if (_marks && total == _markedTotal && sameNoteMarks(_markedNotes, _player->notes())) return;
    _markedTotal = total;
    _markedNotes = _player->notes();
    if (_marks) {
        _timelineColumn->removeWidget(_marks);
        _marks->deleteLater();
    }
    QPointer<PlayerScreen> self(this);
    _marks = new NoteMarks(
        _markedNotes, total,
        [self](int64_t at) {
            if (self) self->jump(at);
        },
        T::amber(), kPlayerMarksInset, kPlayerMarksHeight, recordingText(_language, "bookmark"), _timeline);
    _timelineColumn->insertWidget(0, _marks);
}

namespace {

QWidget *playerHeading(const QString &text, const QString &key)
{
    auto *heading = new PlayerPaintedText(text, T::font(12, 600), &T::text, 2);
    heading->setObjectName(key);
    heading->setContentsMargins(0, 0, 0, 0);
    return heading;
}

} // namespace

void PlayerScreen::rebuildSide()
{
    RecordingPlayer &p = *_player;
    const QString query = _search->text();
    // A poll that changed none of the lists rebuilds nothing; the hits also show the query.
    const SideShown shown{p.listsRevision(), p.hits() ? query : QString()};
    if (_sideShown && *_sideShown == shown) return;
    _sideShown = shown;
    const auto column = [](QVBoxLayout *&rows) {
        auto *list = new QWidget;
        list->setObjectName(QStringLiteral("player-side-rows"));
        rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 4, 0, 8);
        rows->setSpacing(0);
        return list;
    };
    const auto padded = [](QWidget *w) {
        auto *box = new QWidget;
        auto *l = new QVBoxLayout(box);
        l->setContentsMargins(12, 6, 12, 4);
        l->addWidget(w);
        return box;
    };
    QVBoxLayout *rows = nullptr;
    if (p.hits()) {
        if (p.hits()->empty()) {
            _side->setCurrentIndex(1);
            return;
        }
        QWidget *list = column(rows);
        const auto &hits = *p.hits();
        for (size_t i = 0; i < hits.size(); ++i) {
            const int64_t at = int64_t(hits[i].atMs);
            kit::HoverBox::Actions actions;
            actions.onTap = [this, at, query] {
                if (!_player) return;
                _player->showHit(at, query);
                setFocus();
            };
            auto *row = new PlayerTimedRow(at, core::shownFromServer(QString::fromStdString(hits[i].text)), QString(),
                                           std::move(actions));
            row->setObjectName(QStringLiteral("player-hit-") + QString::number(i));
            rows->addWidget(row);
        }
        rows->addStretch(1);
        _hitsScroll->setWidget(list);
        _side->setCurrentIndex(2);
        return;
    }
    const l10n::P4 texts(_language);
    QWidget *list = column(rows);
    auto *notes = new QWidget;
    notes->setObjectName(QStringLiteral("player-notes"));
    auto *notesColumn = new QVBoxLayout(notes);
    notesColumn->setContentsMargins(0, 0, 0, 0);
    notesColumn->setSpacing(0);
    notesColumn->addWidget(padded(playerHeading(texts.notesTitle(), QStringLiteral("player-notes-title"))));
    if (p.notes().empty()) {
        auto *none = new PlayerPaintedText(texts.notesNone(), T::font(11.5), &T::textMuted, 4);
        none->setObjectName(QStringLiteral("player-notes-none"));
        notesColumn->addWidget(padded(none));
    }
    for (size_t i = 0; i < p.notes().size(); ++i) {
        const auto &note = p.notes()[i];
        const int64_t at = int64_t(note.atMs);
        kit::HoverBox::Actions actions;
        actions.onTap = [this, at] { jump(at); };
        const int index = int(i);
        actions.onSecondaryTap = [this, index](QPoint global, QPoint) { openNoteMenu(index, global); };
        const QString text = note.text.empty() ? recordingText(_language, "bookmark")
                                               : core::shownFromServer(QString::fromStdString(note.text));
        auto *row = new PlayerTimedRow(at, text, note.text.empty() ? QString() : texts.comment(), std::move(actions));
        row->setObjectName(QStringLiteral("player-note-") + QString::number(i));
        notesColumn->addWidget(row);
    }
    if (p.notesError()) {
        auto *error = new PlayerPaintedText(*p.notesError(), T::font(11.5), &T::danger, 4);
        error->setObjectName(QStringLiteral("player-notes-error"));
        notesColumn->addWidget(padded(error));
    }
    auto *divider = new kit::Hairline;
    auto *dividerBox = new QWidget;
    auto *dividerRow = new QVBoxLayout(dividerBox);
    dividerRow->setContentsMargins(12, 8, 12, 4);
    dividerRow->addWidget(divider);
    notesColumn->addWidget(dividerBox);
    rows->addWidget(notes);

    const auto &commands = p.commands();
    rows->addWidget(
        padded(playerHeading(recordingText(_language, "commandsTitle"), QStringLiteral("player-commands-title"))));
    auto *line = new PlayerPaintedText(recordingText(_language, commands.empty() ? "noCommands" : "commandsNote"),
                                       T::font(11.5), &T::textMuted, 3);
    line->setObjectName(QStringLiteral("player-commands-line"));
    rows->addWidget(padded(line));
    for (size_t i = 0; i < commands.size(); ++i) {
        const int64_t at = int64_t(commands[i].atMs);
        kit::HoverBox::Actions actions;
        actions.onTap = [this, at] { jump(at); };
        auto *row = new PlayerTimedRow(at, core::shownFromServer(QString::fromStdString(commands[i].command)),
                                       recordingText(_language, commands[i].typed ? "typed" : "deduced"),
                                       std::move(actions));
        row->setObjectName(QStringLiteral("player-command-") + QString::number(i));
        rows->addWidget(row);
    }
    rows->addStretch(1);
    _listScroll->setWidget(list);
    _side->setCurrentIndex(0);
}

namespace {

// "Comment at m:ss" over a field of at most 2000 characters; Save answers its text, Cancel or
// dismissing none.
QCoro::Task<std::optional<QString>> askPlayerComment(QWidget *context, QString language, int64_t atMs, QString text)
{
    kit::Field::Options options;
    options.hint = recordingText(language, "commentHint");
    options.value = text;
    options.autofocus = true;
    options.maxLines = 4;
    auto *field = new kit::Field(options);
    field->setObjectName(QStringLiteral("player-comment-text"));
    field->setFixedWidth(kPlayerCommentWidth);
    auto *cancel = new kit::FlatButton(recordingText(language, "cancel"), nullptr);
    cancel->setObjectName(QStringLiteral("player-comment-cancel"));
    cancel->setOnPressed([cancel] { kit::closeDialogWith(cancel, false); });
    auto *save = new kit::PrimaryButton(recordingText(language, "save"), nullptr);
    save->setObjectName(QStringLiteral("player-comment-save"));
    QPointer<kit::Field> read(field);
    save->setOnPressed(
        [save, read] { kit::closeDialogWith(save, read ? read->text().left(kPlayerCommentLimit) : QString()); });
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
        const std::optional<QString> text = co_await askPlayerComment(self, language, at, initial);
        if (self) self->setFocus();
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
