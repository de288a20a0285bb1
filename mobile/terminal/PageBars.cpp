#include "mobile/terminal/PageBars.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/sensitive/views/HiddenMark.h"
#include "app/sessions/Tabs.h"
#include "app/workspace/views/ProgressReport.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneMarks.h"
#include "mobile/terminal/TerminalPageTexts.h"
#include "terminal/session/TerminalSession.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace mobile::term {

namespace {

constexpr char32_t iconMore = 0xe5d3;    // more_horiz
constexpr char32_t iconPanel = 0xe9bd;   // menu_open
constexpr char32_t iconWarning = 0xe002; // warning
constexpr char32_t iconSilent = 0xe648;  // wifi_off

QLabel *barLabel(const QString &text, double size, int weight, QColor colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(kit::T::font(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// A flat text button in one colour.
class TextButton final : public QWidget {
public:
    TextButton(const QString &text, QColor colour, int weight, std::function<void()> onPressed, QWidget *parent)
        : QWidget(parent), _text(text), _colour(colour), _weight(weight), _onPressed(std::move(onPressed))
    {
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFont(kit::T::font(14, weight));
        setMinimumHeight(28);
    }
    QSize sizeHint() const override
    {
        return {QFontMetrics(font()).horizontalAdvance(_text) + 16, std::max(28, minimumHeight())};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(_colour);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, _text);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (rect().contains(event->position().toPoint()) && _onPressed) _onPressed();
    }

private:
    QString _text;
    QColor _colour;
    int _weight;
    std::function<void()> _onPressed;
};

// The colours the tab progress reads when it paints: those of the last top bar made.
struct ProgressColours {
    QColor accent, danger, muted;
};
ProgressColours &progressColours()
{
    static ProgressColours colours{Qt::darkYellow, Qt::red, Qt::gray};
    return colours;
}

// A small turning arc (still under reduced motion).
class Spinner final : public QWidget {
public:
    Spinner(QColor colour, QWidget *parent) : QWidget(parent), _colour(colour)
    {
        setFixedSize(18, 18);
        if (kit::Motion::reduced()) return;
        auto *turn = new QVariantAnimation(this);
        turn->setStartValue(0.0);
        turn->setEndValue(360.0);
        turn->setDuration(900);
        turn->setLoopCount(-1);
        connect(turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            _angle = value.toDouble();
            update();
        });
        turn->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(_colour, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(QRectF(2, 2, 14, 14), int(-_angle * 16), 270 * 16);
    }

private:
    QColor _colour;
    double _angle = 0;
};

// A button of the notice card's action row.
class CardButton final : public QWidget {
public:
    CardButton(const SessionNotice::Action &action, const PageChrome &chrome, QWidget *parent)
        : QWidget(parent), _action(action), _fill(action.primary ? chrome.accent() : chrome.key()),
          _colour(action.primary ? chrome.onAccent() : chrome.text())
    {
        setObjectName(action.key);
        setAccessibleName(action.label);
        setMinimumSize(44, 44);
        setFont(kit::T::font(14, action.primary ? 600 : 500));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_fill);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        painter.setPen(_colour);
        painter.setFont(font());
        const QString shown = QFontMetrics(font()).elidedText(_action.label, Qt::ElideRight, width() - 16);
        painter.drawText(rect(), Qt::AlignCenter, shown);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!rect().contains(event->position().toPoint())) return;
        Haptic::select();
        if (_action.run) _action.run();
    }

private:
    SessionNotice::Action _action;
    QColor _fill, _colour;
};

} // namespace

// --- IconButton ---

IconButton::IconButton(char32_t icon, const QString &name, QColor colour, QSize size, std::function<void()> onPressed,
                       QWidget *parent)
    : QWidget(parent), _icon(icon), _colour(colour), _onPressed(std::move(onPressed))
{
    setAccessibleName(name);
    setToolTip(name);
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void IconButton::press()
{
    if (_onPressed) _onPressed();
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = _colour;
    if (_down) colour.setAlphaF(colour.alphaF() * 0.5f);
    const double side = 22;
    kit::AnyIcon::paint(painter, _icon, QRectF((width() - side) / 2, (height() - side) / 2, side, side), colour);
}

void IconButton::mousePressEvent(QMouseEvent *)
{
    _down = true;
    update();
}

void IconButton::mouseReleaseEvent(QMouseEvent *event)
{
    _down = false;
    update();
    if (rect().contains(event->position().toPoint())) press();
}

// --- TopBar ---

TopBar::TopBar(app::TerminalTab &tab, const PageChrome &chrome, vault::Environment environment,
               std::function<void()> panel, std::function<void()> menu, const QString &language, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("top-bar"));
    setFixedHeight(barHeight);
    const PageTexts t(language);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 4, 0);
    row->setSpacing(6);
    if (environment != vault::Environment::none) {
        auto *pill = new EnvironmentPill(static_cast<Environment>(environment), chrome.dark(), this);
        pill->setObjectName(QStringLiteral("environment-label"));
        row->addWidget(pill, 0, Qt::AlignVCenter);
    }
    std::vector<terminal::TerminalSession *> sessions;
    for (const auto &pane : tab.panes) sessions.push_back(&pane->session());
    auto *hidden = new sensitive::HiddenMark(sessions, 14, 0, 0, chrome.muted(), this);
    hidden->setObjectName(QStringLiteral("hidden-mark"));
    row->addWidget(hidden, 0, Qt::AlignVCenter);
    progressColours() = {chrome.accent(), chrome.danger(), chrome.muted()};
    auto *progress = new workspace::TabProgress(
        sessions, [] { return progressColours().accent; }, [] { return progressColours().danger; },
        [] { return progressColours().muted; }, 12.5, true, language, this);
    progress->setObjectName(QStringLiteral("tab-progress"));
    row->addWidget(progress, 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (menu) {
        auto *more = new IconButton(iconMore, t.t("more"), chrome.text(), QSize(44, 44), std::move(menu), this);
        more->setObjectName(QStringLiteral("session-menu"));
        row->addWidget(more);
    }
    if (panel) {
        auto *side = new IconButton(
            iconPanel, t.t("sidePanel"), chrome.text(), QSize(50, 44),
            [panel = std::move(panel)] {
                Haptic::light();
                panel();
            },
            this);
        side->setObjectName(QStringLiteral("panel-open"));
        row->addWidget(side);
    }
}

// --- RecordingBar ---

RecordingBar::RecordingBar(const PageChrome &chrome, std::function<void()> stop, const QString &language,
                           QWidget *parent)
    : QWidget(parent)
{
    const PageTexts t(language);
    setObjectName(QStringLiteral("recording-indicator"));
    setAccessibleName(t.t("recording"));
    setFixedHeight(28);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 6, 0);
    row->setSpacing(8);
    auto *dot = new QWidget(this);
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;").arg(chrome.danger().name()));
    row->addWidget(dot, 0, Qt::AlignVCenter);
    row->addWidget(barLabel(t.t("recording"), 13, 500, chrome.text(), this), 0, Qt::AlignVCenter);
    row->addStretch(1);
    auto *button = new TextButton(t.t("stop"), chrome.accent(), 600, std::move(stop), this);
    button->setObjectName(QStringLiteral("recording-stop"));
    row->addWidget(button);
}

// --- RecordingNotice ---

bool RecordingNotice::wanted(const terminal::TerminalSession &session)
{
    return !session.recording() && (session.recordingIdle() || session.recordingFull() || session.recordingFailed());
}

QString RecordingNotice::textFor(const terminal::TerminalSession &session, const QString &language)
{
    const PageTexts t(language);
    if (session.recordingIdle()) return t.t("recordingIdle");
    if (session.recordingFull()) return t.t("recordingFull");
    return t.t("recordingFailed");
}

RecordingNotice::RecordingNotice(const PageChrome &chrome, terminal::TerminalSession &session, const QString &language,
                                 QWidget *parent)
    : QWidget(parent)
{
    const PageTexts t(language);
    setObjectName(QStringLiteral("recording-notice"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 4, 6, 4);
    row->setSpacing(8);
    auto *icon = new IconButton(iconWarning, QString(), chrome.warning(), QSize(20, 20), {}, this);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto *text = barLabel(textFor(session, language), 13, 400, chrome.text(), this);
    text->setWordWrap(true);
    text->setMaximumHeight(QFontMetrics(text->font()).lineSpacing() * 3 + 2);
    row->addWidget(text, 1);
    QPointer<terminal::TerminalSession> guard(&session);
    auto *close = new TextButton(
        t.t("close"), chrome.accent(), 600,
        [guard] {
            if (guard) guard->setRecording(false, false, false, false);
        },
        this);
    close->setObjectName(QStringLiteral("recording-notice-close"));
    row->addWidget(close, 0, Qt::AlignVCenter);
}

// --- MoshSilentBar ---

MoshSilentBar::MoshSilentBar(const PageChrome &chrome, int seconds, const QString &language, QWidget *parent)
    : QWidget(parent)
{
    const PageTexts t(language);
    setObjectName(QStringLiteral("mosh-silent"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 4, 14, 4);
    row->setSpacing(8);
    auto *icon = new IconButton(iconSilent, QString(), chrome.warning(), QSize(20, 20), {}, this);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto *text = barLabel(t.t("moshSilent", {{QStringLiteral("n"), QString::number(seconds)}}), 13, 400, chrome.text(),
                          this);
    text->setObjectName(QStringLiteral("mosh-silent-text"));
    text->setWordWrap(true);
    text->setMaximumHeight(QFontMetrics(text->font()).lineSpacing() * 2 + 2);
    row->addWidget(text, 1);
}

// --- NoticeCard ---

NoticeCard::NoticeCard(SessionNotice notice, const PageChrome &chrome, QWidget *parent)
    : QWidget(parent), _notice(std::move(notice)), _glass(chrome.glass()), _hairline(chrome.hairline()),
      _tint(_notice.warning ? chrome.warning() : chrome.accent())
{
    setObjectName(_notice.key);
    setAccessibleName(_notice.title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 12);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    _tile = new QWidget(this);
    _tile->setFixedSize(34, 34);
    QColor soft = _tint;
    soft.setAlphaF(0.16f);
    _tile->setStyleSheet(QStringLiteral("background:%1;border-radius:9px;").arg(soft.name(QColor::HexArgb)));
    auto *inTile = new QHBoxLayout(_tile);
    inTile->setContentsMargins(0, 0, 0, 0);
    if (_notice.icon) {
        auto *icon = new IconButton(*_notice.icon, QString(), _tint, QSize(22, 22), {}, _tile);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        inTile->addWidget(icon, 0, Qt::AlignCenter);
    } else {
        inTile->addWidget(new Spinner(_tint, _tile), 0, Qt::AlignCenter);
    }
    const bool centred = !_notice.icon || !_notice.body;
    head->addWidget(_tile, 0, centred ? Qt::AlignVCenter : Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = barLabel(_notice.title, 16, 600, chrome.text(), this);
    title->setObjectName(QStringLiteral("notice-title"));
    title->setWordWrap(true);
    texts->addWidget(title);
    if (_notice.body) {
        auto *body = barLabel(*_notice.body, 13, 400, chrome.muted(), this);
        body->setObjectName(QStringLiteral("notice-body"));
        body->setWordWrap(true);
        texts->addWidget(body);
    }
    head->addLayout(texts, 1);
    column->addLayout(head);
    if (!_notice.actions.empty()) {
        auto *actions = new QHBoxLayout;
        actions->setSpacing(10);
        const bool several = _notice.actions.size() > 1;
        for (const SessionNotice::Action &action : _notice.actions)
            actions->addWidget(new CardButton(action, chrome, this), several && action.primary ? 3 : 2);
        column->addLayout(actions);
    }
    if (_notice.link) {
        const SessionNotice::Action link = *_notice.link;
        auto *button = new TextButton(
            link.label, chrome.muted(), 500,
            [run = link.run] {
                Haptic::select();
                if (run) run();
            },
            this);
        button->setObjectName(link.key);
        button->setMinimumSize(44, 36);
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    // Changes of its words are announced, as a live region's are.
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

int NoticeCard::heightForWidth(int width) const { return layout()->heightForWidth(width); }

void NoticeCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(_hairline, 1));
    painter.setBrush(_glass);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

// --- Measured ---

Measured::Measured(QWidget *child, std::function<void(double)> onHeight, QWidget *parent)
    : QWidget(parent), _child(child), _onHeight(std::move(onHeight))
{
    child->setParent(this);
}

int Measured::layoutAt(int width)
{
    const int height = _child->hasHeightForWidth() ? _child->heightForWidth(width) : _child->sizeHint().height();
    _child->setGeometry(0, 0, width, height);
    resize(width, height);
    if (!_last || *_last != double(height)) {
        _last = double(height);
        QPointer<Measured> self(this);
        QTimer::singleShot(0, this, [self, height] {
            if (self && self->_onHeight) self->_onHeight(double(height));
        });
    }
    return height;
}

} // namespace mobile::term
