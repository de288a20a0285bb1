#include "app/agents/views/AgentView.h"

#include "app/agents/service/Dictation.h"
#include "app/agents/views/AgentMarks.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/ClampedText.h"
#include "app/kit/T.h"
#include "app/sessions/service/AlertTexts.h"
#include "core_api/ShownText.h"
#include "data/agents/AT.h"
#include "terminal/session/TerminalSession.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace agents {

namespace {

constexpr char32_t terminalGlyph = 0xeb8e; // Material Icons "terminal"
constexpr char32_t loopGlyph = 0xe028;
constexpr char32_t cubeGlyph = 0xe9fe;   // "view_in_ar"
constexpr char32_t gaugeGlyph = 0xe9e4;  // "speed"
constexpr char32_t shieldGlyph = 0xef3d; // "admin_panel_settings"
constexpr char32_t cycleGlyph = 0xe863;  // "autorenew"
constexpr char32_t micGlyph = 0xe029;
constexpr char32_t stopGlyph = 0xe047;
constexpr char32_t checkedBox = 0xe834;
constexpr char32_t emptyBox = 0xe835;

QLabel *label(const QString &text, double size, int weight, QColor colour, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(kit::T::font(size, weight));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QWidget *iconLabel(char32_t glyph, double size, QColor colour, QWidget *parent)
{
    auto *icon = new kit::AnyIcon(kit::AnyIcon::Source(glyph), size, std::optional<QColor>(colour), QString(), parent);
    return icon;
}

// A card with rounded corners in a fill and a border.
class Card final : public QWidget {
public:
    Card(QColor fill, QColor border, QWidget *parent) : QWidget(parent), _fill(fill), _border(border) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.fillPath(path, _fill);
        p.setPen(QPen(_border, 1));
        p.drawPath(path);
    }

private:
    QColor _fill, _border;
};

// A thin bar filled to a fraction.
class Bar final : public QWidget {
public:
    Bar(double fraction, QColor colour, QWidget *parent) : QWidget(parent), _fraction(fraction), _colour(colour)
    {
        setFixedHeight(4);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kit::T::line());
        p.drawRoundedRect(QRectF(rect()), 2, 2);
        p.setBrush(_colour);
        p.drawRoundedRect(QRectF(0, 0, width() * std::clamp(_fraction, 0.0, 1.0), height()), 2, 2);
    }

private:
    double _fraction;
    QColor _colour;
};

QWidget *section(const QString &title, const QString &trailing, QWidget *child, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->addWidget(label(title, 12.5, 700, kit::T::textMuted(), box));
    head->addStretch(1);
    if (!trailing.isEmpty()) head->addWidget(label(trailing, 12, 500, kit::T::textMuted(), box));
    col->addLayout(head);
    child->setParent(box);
    col->addWidget(child);
    return box;
}

kit::ButtonFrame *button(kit::ButtonTone tone, const QString &text, std::optional<kit::AnyIcon::Source> icon,
                         double height, const QString &key, std::function<void()> action, QWidget *parent)
{
    auto *b = new kit::ButtonFrame(tone, std::move(action), height, parent);
    b->setLabel(text, icon);
    b->setObjectName(key);
    b->setToolTip(text);
    return b;
}

bool appVisible()
{
    const Qt::ApplicationState state = QGuiApplication::applicationState();
    return state == Qt::ApplicationActive || state == Qt::ApplicationInactive;
}

} // namespace

// --- composer ---

AgentComposer::AgentComposer(AgentsHub &hub, AgentViewHost host, bool phone, QWidget *parent)
    : QWidget(parent), _hub(&hub), _host(std::move(host))
{
    // This widget is the composer of one session (named by the view); the box inside is the
    // same for every session.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("agent-composer"));
    outer->addWidget(box);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    _field = new QPlainTextEdit(box);
    _field->setObjectName(QStringLiteral("agent-message"));
    _field->setTabChangesFocus(true);
    // Several lines, starting sentences with a capital on an on-screen keyboard.
    _field->setInputMethodHints(Qt::ImhMultiLine);
    const int line = QFontMetrics(kit::T::font(13.5)).lineSpacing();
    _field->setFont(kit::T::font(13.5));
    _field->setMinimumHeight(2 * line + 16);
    _field->setMaximumHeight(6 * line + 16);
    col->addWidget(_field);
    _note = label(QString(), 12, 500, kit::T::textMuted(), box);
    _note->setObjectName(QStringLiteral("agent-composer-note"));
    col->addWidget(_note);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    const double h = phone ? 44 : 34;
    _dictate = button(
        kit::ButtonTone::secondary, QString(), kit::AnyIcon::Source(micGlyph), h, QStringLiteral("agent-dictate"),
        [this] { dictate(); }, box);
    row->addWidget(_dictate);
    _send = button(
        kit::ButtonTone::primary, QString(), std::nullopt, h, QStringLiteral("agent-send"), [this] { send(); }, box);
    row->addWidget(_send);
    col->addLayout(row);
    connect(_field, &QPlainTextEdit::textChanged, this, &AgentComposer::refresh);
}

AgentComposer::~AgentComposer()
{
    if (_listening) Dictation::stop();
}

QString AgentComposer::tool() const { return _hub ? _hub->toolName(_entry) : QString(); }

void AgentComposer::setEntry(const AgentEntry &entry)
{
    _entry = entry;
    refresh();
}

void AgentComposer::refresh()
{
    if (!_hub) return;
    const AT at(_hub->language());
    _field->setPlaceholderText(at.t(QStringLiteral("message"), {{QStringLiteral("tool"), tool()}}));
    if (_listening) _note->setText(at.t(QStringLiteral("listening")));
    else if (_entry.atPrompt()) _note->setText(_dictated ? at.t(QStringLiteral("checkText")) : QString());
    else _note->setText(at.t(QStringLiteral("atPrompt"), {{QStringLiteral("tool"), tool()}}));
    _note->setVisible(!_note->text().isEmpty());
    // While listening the field is ringed in amber, thicker than a focus ring.
    const QString ring = _listening ? QStringLiteral("QPlainTextEdit { border: 2px solid %1; border-radius: 8px; }")
                                          .arg(kit::T::amberRing().name(QColor::HexArgb))
                                    : QString();
    if (_field->styleSheet() != ring) _field->setStyleSheet(ring);
    QPalette pal = _note->palette();
    pal.setColor(QPalette::WindowText, _listening ? kit::T::amber() : kit::T::textMuted());
    _note->setPalette(pal);
    const QString dictateText = at.t(_listening ? QStringLiteral("stop") : QStringLiteral("dictate"));
    _dictate->setLabel(dictateText, kit::AnyIcon::Source(_listening ? stopGlyph : micGlyph));
    _dictate->setTone(_listening ? kit::ButtonTone::primary : kit::ButtonTone::secondary);
    _dictate->setToolTip(dictateText);
    _send->setLabel(at.t(QStringLiteral("send")), std::nullopt);
    _send->setBusy(_sending);
    const bool can = _entry.atPrompt() && !_field->toPlainText().trimmed().isEmpty() && !_sending;
    _send->setOnPressed(can ? kit::ButtonFrame::Action([this] { send(); }) : kit::ButtonFrame::Action());
}

QCoro::Task<void> AgentComposer::send()
{
    if (_sending || !_hub) co_return;
    QPointer<AgentComposer> self(this);
    if (_listening) {
        co_await Dictation::stop();
        if (!self) co_return;
    }
    const QString text = _field->toPlainText().trimmed();
    if (text.isEmpty()) co_return;
    _sending = true;
    refresh();
    const bool typed = co_await _hub->message(_entry, text);
    if (!self || !self->_hub) co_return;
    self->_sending = false;
    const AT at(self->_hub->language());
    if (typed) {
        self->_field->clear();
        self->_dictated = false;
        if (self->_host.toast) self->_host.toast(self, at.t(QStringLiteral("sent")));
    } else if (self->_host.toast) {
        self->_host.toast(self, at.t(QStringLiteral("atPrompt"), {{QStringLiteral("tool"), self->_entry.state.tool}}));
    }
    self->refresh();
}

QCoro::Task<void> AgentComposer::dictate()
{
    if (!_hub) co_return;
    QPointer<AgentComposer> self(this);
    if (_listening) {
        co_await Dictation::stop();
        co_return;
    }
    const AT at(_hub->language());
    const QString locale = Dictation::localeFor(_hub->language());
    const bool available = co_await Dictation::available(locale);
    if (!self) co_return;
    if (!available) {
        if (_host.toast) _host.toast(this, at.t(QStringLiteral("noDictation")));
        co_return;
    }
    QString base = _field->toPlainText();
    while (!base.isEmpty() && base.back().isSpace()) base.chop(1);
    _base = base;
    // Named before the await: the compiler destroys temporaries of a co_await expression twice.
    Dictation::OnText onText = [self](const QString &text, bool final) {
        if (!self) return;
        const QString joined = self->_base.isEmpty() ? text
            : text.isEmpty()                         ? self->_base
                                                     : self->_base + QLatin1Char(' ') + text;
        self->_field->setPlainText(joined);
        self->_field->moveCursor(QTextCursor::End);
        self->_dictated = true;
        if (final) self->_listening = false;
        self->refresh();
    };
    const bool started = co_await Dictation::start(locale, std::move(onText));
    if (!self) co_return;
    if (started) {
        _listening = true;
        refresh();
        co_return;
    }
    // Refused: when the host named the permission, the notice offers the system's settings.
    if (Dictation::denied() && _host.toastWithAction)
        _host.toastWithAction(
            this, at.t(QStringLiteral("micDenied")), at.t(QStringLiteral("openSystemSettings")),
            [] { Dictation::openSettings(); }, QStringLiteral("agent-dictate-settings"));
    else if (_host.toast) _host.toast(this, at.t(QStringLiteral("micDenied")));
}

// --- view ---

AgentView::AgentView(AgentsHub &hub, AgentViewHost host, bool phone, QWidget *parent)
    : QWidget(parent), _hub(&hub), _host(std::move(host)), _phone(phone), _ticker(new QTimer(this))
{
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    // The parts stand in slots made once: above the composer the header, the question, the
    // facts and the tasks; below it the controls and the way to the terminal. A part is made
    // again only when what it shows changes, so its buttons stay under the pointer as the agent
    // works; a slot with no part is hidden and takes no space.
    const int gap = _phone ? 14 : 16;
    _top = new QWidget(this);
    auto *top = new QVBoxLayout(_top);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(gap);
    _bottom = new QWidget(this);
    auto *bottom = new QVBoxLayout(_bottom);
    bottom->setContentsMargins(0, gap, 0, 0);
    bottom->setSpacing(gap);
    for (Part *part : {&_header, &_question, &_facts, &_tasks, &_controls, &_waysOut}) {
        part->slot = new QWidget(part == &_controls || part == &_waysOut ? _bottom : _top);
        auto *holds = new QVBoxLayout(part->slot);
        holds->setContentsMargins(0, 0, 0, 0);
        part->slot->hide();
    }
    top->addWidget(_header.slot);
    top->addSpacing((_phone ? 18 : 20) - gap);
    top->addWidget(_question.slot);
    top->addWidget(_facts.slot);
    top->addWidget(_tasks.slot);
    bottom->addWidget(_controls.slot);
    bottom->addWidget(_waysOut.slot);
    // The composer of the entry shown stands between the two (setEntry).
    _column->addWidget(_top);
    _column->addSpacing(gap);
    _column->addWidget(_bottom);
    _column->addStretch(1);
    _ticker->setInterval(1000);
    connect(_ticker, &QTimer::timeout, this, &AgentView::tick);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] {
        tick();
        refresh();
    });
}

QString AgentView::tool() const { return _hub ? _hub->toolName(_entry) : QString(); }

void AgentView::setEntry(const AgentEntry &entry)
{
    const bool same = _entry.session && _entry.session == entry.session;
    _entry = entry;
    setObjectName(QStringLiteral("agent-view-%1").arg(entry.session ? entry.session->id() : 0));
    if (!same || !_composer) {
        delete _composer;
        _composer = new AgentComposer(*_hub, _host, _phone, this);
        _composer->setObjectName(QStringLiteral("agent-composer-%1").arg(entry.session ? entry.session->id() : 0));
    }
    _composer->setEntry(entry);
    refresh();
}

void AgentView::put(Part &part, QVariant shown, const std::function<QWidget *()> &make)
{
    if (part.widget && shown == part.shown) return;
    // A button of the old part may be the one pressed now: it goes after this event.
    if (part.widget) {
        part.widget->hide();
        part.widget->deleteLater();
        part.widget = nullptr;
    }
    part.shown = shown;
    if (shown.isValid()) part.widget = make();
    if (part.widget) {
        part.widget->setParent(part.slot);
        part.slot->layout()->addWidget(part.widget);
        part.widget->show();
    }
    part.slot->setVisible(part.widget != nullptr);
}

void AgentView::refresh()
{
    if (!_hub) return;
    const QString title = _entry.state.detail.value_or(QString()).trimmed();
    put(_header,
        QStringList{_hub->language(), tool(), _entry.barName, _entry.server, _entry.state.state,
                    QString::number(_entry.kept), _entry.waiting() ? QString() : title},
        [this] { return header(); });
    QVariant question;
    if (_entry.waiting()) {
        QStringList shown{_hub->language(), tool(), _entry.state.tool, _entry.state.waitKind,
                          _entry.state.detail.value_or(QString())};
        if (_entry.wait) {
            shown << QString::fromStdString(_entry.wait->question);
            for (const wire::AgentChoice &choice : _entry.wait->choices) shown << QString::fromStdString(choice.label);
        }
        question = shown;
    }
    put(_question, question, [this] { return questionCard(); });
    QVariant facts;
    if (_entry.state.contextLeft || (_entry.state.turnTokens && _entry.state.state == QLatin1String("working")))
        facts = QStringList{_hub->language(), QString::number(_entry.state.contextLeft.value_or(-1)),
                            _entry.state.state == QLatin1String("working") ? _entry.state.turnTokens.value_or(QString())
                                                                           : QString(),
                            QString::number(factColumns())};
    put(_facts, facts, [this] { return this->facts(); });
    QVariant tasks;
    if (!_entry.state.tasks.empty()) {
        QStringList shown{_hub->language()};
        for (const wire::AgentTaskInfo &task : _entry.state.tasks)
            shown << (task.done ? QStringLiteral("+") : QStringLiteral("-")) + QString::fromStdString(task.title);
        tasks = shown;
    }
    put(_tasks, tasks, [this] { return this->tasks(); });
    const AgentControls c = _entry.controls();
    QVariant controls;
    if (c.any())
        controls = QStringList{_hub->language(),
                               c.model.value_or(QString()),
                               c.efforts.join(QLatin1Char(' ')),
                               c.permissions.value_or(QString()),
                               QString::number(c.modes),
                               _entry.mode().value_or(QString())};
    put(_controls, controls, [this] { return this->controls(); });
    put(_waysOut, QStringList{_hub->language()}, [this] { return waysOut(); });
    takeState();

    if (_composer && _column->indexOf(_composer) < 0) _column->insertWidget(2, _composer);
    const bool ticks = _entry.state.state == QLatin1String("working") && !_entry.state.turnSecs && appVisible();
    if (ticks && !_ticker->isActive()) _ticker->start();
    if (!ticks) _ticker->stop();
    tick();
}

void AgentView::takeState()
{
    // The buttons of kept parts take what may change without their part: whether the tool is at
    // its prompt, a question, and the choice on its way.
    const bool ready = _entry.atPrompt();
    for (const auto &[button, action] : _promptButtons)
        if (button) button->setOnPressed(ready ? action : kit::ButtonFrame::Action());
    if (_nextModeButton)
        _nextModeButton->setOnPressed(_entry.question() ? kit::ButtonFrame::Action() : [this] { nextMode(); });
    for (const auto &[button, labelText] : _choiceButtons) {
        if (!button) continue;
        const QString chosen = labelText;
        button->setOnPressed(_sending ? kit::ButtonFrame::Action() : [this, chosen] { choose(chosen); });
        button->setBusy(_sending && *_sending == labelText);
    }
}

int AgentView::factColumns() const { return width() >= 520 ? 3 : 2; }

void AgentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The facts stand three to a row from 520 wide on, two below.
    if (_facts.widget && _facts.shown.toStringList().value(3) != QString::number(factColumns())) refresh();
}

void AgentView::tick()
{
    if (!_clock || !_hub) return;
    const auto secs = _entry.turnSecs(_hub->now());
    const AT at(_hub->language());
    _clock->setText(secs ? at.t(QStringLiteral("inTurn"), {{QStringLiteral("time"), at.took(*secs)}}) : QString());
    _clock->setVisible(secs.has_value());
}

QWidget *AgentView::header()
{
    const AT at(_hub->language());
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    QLabel *name = label(tool(), _phone ? 22 : 24, 700, kit::T::text(), box);
    name->setObjectName(QStringLiteral("agent-view-tool"));
    col->addWidget(name);

    auto *place = new QHBoxLayout;
    place->setSpacing(8);
    auto *chip = new Card(kit::T::hover(), kit::T::line(), box);
    chip->setObjectName(QStringLiteral("agent-view-tab"));
    auto *chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(8, 3, 10, 3);
    chipRow->setSpacing(5);
    chipRow->addWidget(iconLabel(terminalGlyph, 13, kit::T::textMuted(), chip));
    QLabel *tabName = label(QString(), 12.5, 600, kit::T::text(), chip);
    tabName->setText(tabName->fontMetrics().elidedText(_entry.barName, Qt::ElideRight, 300));
    chipRow->addWidget(tabName);
    chip->setMaximumWidth(320);
    place->addWidget(chip);
    if (!_entry.server.isEmpty()) {
        QLabel *server = label(at.t(QStringLiteral("onServer"), {{QStringLiteral("server"), _entry.server}}), 12.5, 500,
                               kit::T::textMuted(), box);
        server->setObjectName(QStringLiteral("agent-view-server"));
        place->addWidget(server);
    }
    place->addStretch(1);
    col->addLayout(place);

    auto *state = new QHBoxLayout;
    state->setSpacing(10);
    state->addWidget(new AgentPhaseMark(_entry.state.state, at.phaseLabel(_entry.state.state), box));
    _clock = label(QString(), 12.5, 500, kit::T::textMuted(), box);
    _clock->setObjectName(QStringLiteral("agent-view-turn"));
    state->addWidget(_clock);
    if (_entry.kept) {
        state->addWidget(iconLabel(loopGlyph, 14, kit::T::teal(), box));
        state->addWidget(label(at.t(QStringLiteral("kept")), 12.5, 500, kit::T::teal(), box));
    }
    state->addStretch(1);
    col->addLayout(state);

    const QString title = _entry.state.detail.value_or(QString()).trimmed();
    if (!_entry.waiting() && !title.isEmpty())
        col->addWidget(
            new kit::ClampedText(core::shownFromServer(title), kit::T::font(13), &kit::T::textMuted, 3, nullptr, box));
    return box;
}

QWidget *AgentView::questionCard()
{
    const AT at(_hub->language());
    QColor tint = kit::T::amber();
    tint.setAlphaF(0.1);
    auto *card = new Card(tint, kit::T::amberEdge(), nullptr);
    card->setObjectName(QStringLiteral("agent-question"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(8);
    col->addWidget(
        label(at.t(QStringLiteral("asks"), {{QStringLiteral("tool"), tool()}}), 12.5, 700, kit::T::amber(), card));
    QString text = _entry.wait ? QString::fromStdString(_entry.wait->question).trimmed() : QString();
    if (text.isEmpty()) text = _entry.state.detail.value_or(QString()).trimmed();
    if (!text.isEmpty()) {
        QLabel *q = label(core::shownFromServer(text), 14, 600, kit::T::text(), card);
        q->setObjectName(QStringLiteral("agent-question-text"));
        q->setWordWrap(true);
        col->addWidget(q);
    }
    if (_entry.state.waitKind == QLatin1String("auth")) {
        QLabel *auth = label(at.t(QStringLiteral("asksAuth"), {{QStringLiteral("tool"), _entry.state.tool}}), 13, 500,
                             kit::T::text(), card);
        auth->setWordWrap(true);
        col->addWidget(auth);
    }
    _choiceButtons.clear();
    if (_entry.wait && !_entry.wait->choices.empty()) {
        auto *choices = new QVBoxLayout;
        choices->setSpacing(8);
        int index = 0;
        for (const wire::AgentChoice &choice : _entry.wait->choices) {
            const QString labelText = QString::fromStdString(choice.label);
            auto *b = button(
                index == 0 ? kit::ButtonTone::primary : kit::ButtonTone::secondary, core::shownFromServer(labelText),
                std::nullopt, _phone ? 48 : 38, QStringLiteral("agent-choice-%1").arg(index),
                [this, labelText] { choose(labelText); }, card);
            b->setExpand(true);
            _choiceButtons.emplace_back(b, labelText);
            choices->addWidget(b);
            ++index;
        }
        col->addLayout(choices);
    }
    return card;
}

QWidget *AgentView::facts()
{
    const AT at(_hub->language());
    struct Fact {
        QString key, label, value;
        std::optional<double> fraction;
        QColor colour;
    };
    std::vector<Fact> all;
    if (const auto left = _entry.state.contextLeft) {
        const int n = *left;
        const QColor colour = n > 25 ? kit::T::teal() : n >= 11 ? kit::T::warning() : kit::T::danger();
        all.push_back({QStringLiteral("agent-fact-context"), at.t(QStringLiteral("context")),
                       at.t(QStringLiteral("leftShort"), {{QStringLiteral("n"), QString::number(n)}}),
                       (100 - n) / 100.0, colour});
    }
    if (_entry.state.turnTokens && _entry.state.state == QLatin1String("working"))
        all.push_back({QStringLiteral("agent-fact-turn-tokens"), at.t(QStringLiteral("tokens")),
                       at.t(QStringLiteral("turnTokens"), {{QStringLiteral("n"), *_entry.state.turnTokens}}),
                       std::nullopt, kit::T::teal()});
    if (all.empty()) return nullptr;
    auto *box = new QWidget;
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    const int columns = factColumns();
    int at_ = 0;
    for (const Fact &f : all) {
        auto *card = new Card(kit::T::raised(), kit::T::line(), box);
        card->setObjectName(f.key);
        card->setAccessibleName(f.label + QStringLiteral(": ") + f.value);
        auto *col = new QVBoxLayout(card);
        col->setContentsMargins(12, 10, 12, 10);
        col->setSpacing(4);
        col->addWidget(label(f.label, 11.5, 600, kit::T::textMuted(), card));
        col->addWidget(label(f.value, 14, 600, kit::T::text(), card));
        if (f.fraction) col->addWidget(new Bar(*f.fraction, f.colour, card));
        grid->addWidget(card, at_ / columns, at_ % columns);
        ++at_;
    }
    // The cells left over in the last row hold empty fillers: the grid leaves out the gaps of
    // empty columns, which would make the facts wider than a third.
    for (; at_ % columns != 0; ++at_) grid->addWidget(new QWidget(box), at_ / columns, at_ % columns);
    for (int c = 0; c < columns; ++c) grid->setColumnStretch(c, 1);
    return box;
}

QWidget *AgentView::tasks()
{
    const AT at(_hub->language());
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("agent-tasks"));
    auto *col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    int done = 0;
    for (const wire::AgentTaskInfo &task : _entry.state.tasks) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(
            iconLabel(task.done ? checkedBox : emptyBox, 16, task.done ? kit::T::good() : kit::T::textMuted(), list));
        QLabel *text = label(core::shownFromServer(QString::fromStdString(task.title)), 13, 400,
                             task.done ? kit::T::textFaint() : kit::T::text(), list);
        QFont f = text->font();
        f.setStrikeOut(task.done);
        text->setFont(f);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        col->addLayout(row);
        if (task.done) ++done;
    }
    return section(at.t(QStringLiteral("tasks")),
                   at.t(QStringLiteral("tasksDone"),
                        {{QStringLiteral("done"), QString::number(done)},
                         {QStringLiteral("all"), QString::number(_entry.state.tasks.size())}}),
                   list, nullptr);
}

QWidget *AgentView::controls()
{
    const AT at(_hub->language());
    const AgentControls c = _entry.controls();
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    const double h = _phone ? 40 : 32;
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // Pressed only while the tool is at its prompt (takeState).
    _promptButtons.clear();
    const auto atPrompt = [&](const QString &text, char32_t glyph, const QString &key,
                              kit::ButtonFrame::Action action) {
        auto *b = button(kit::ButtonTone::secondary, text, kit::AnyIcon::Source(glyph), h, key, {}, body);
        _promptButtons.emplace_back(b, std::move(action));
        row->addWidget(b);
        return b;
    };
    if (c.model) {
        const QString cmd = *c.model;
        atPrompt(at.t(QStringLiteral("model")), cubeGlyph, QStringLiteral("agent-model"),
                 [this, cmd] { sendControl(AgentControls::command(cmd), cmd); });
    }
    if (!c.efforts.isEmpty()) {
        auto *effort = atPrompt(at.t(QStringLiteral("effort")), gaugeGlyph, QStringLiteral("agent-effort"), {});
        QPointer<QWidget> anchor(effort);
        _promptButtons.back().second = [this, anchor] { pickEffort(anchor); };
    }
    if (c.permissions) {
        const QString cmd = *c.permissions;
        atPrompt(at.t(QStringLiteral("permissions")), shieldGlyph, QStringLiteral("agent-permissions"),
                 [this, cmd] { sendControl(AgentControls::command(cmd), cmd); });
    }
    row->addStretch(1);
    if (row->count() > 1) col->addLayout(row);
    else delete row;
    if (c.modes) {
        auto *box = new Card(kit::T::raised(), kit::T::line(), body);
        box->setObjectName(QStringLiteral("agent-mode"));
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(12, 8, 8, 8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(label(at.t(QStringLiteral("mode")), 11.5, 600, kit::T::textMuted(), box));
        if (const auto mode = _entry.mode()) {
            const QString key = QStringLiteral("mode_") + *mode;
            texts->addWidget(label(at.t(key), 13.5, 600, kit::T::text(), box));
        }
        line->addLayout(texts, 1);
        auto *next = button(
            kit::ButtonTone::secondary, at.t(QStringLiteral("nextMode")), kit::AnyIcon::Source(cycleGlyph),
            _phone ? 36 : 28, QStringLiteral("agent-next-mode"), [this] { nextMode(); }, box);
        _nextModeButton = next;
        line->addWidget(next);
        col->addWidget(box);
    }
    return section(at.t(QStringLiteral("controls")), QString(), body, nullptr);
}

QWidget *AgentView::waysOut()
{
    const AT at(_hub->language());
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto *go = button(
        kit::ButtonTone::primary, at.t(QStringLiteral("goToTerminal")), kit::AnyIcon::Source(terminalGlyph),
        _phone ? 44 : 32, QStringLiteral("agent-go-terminal"),
        [this] {
            if (_host.openTerminal) _host.openTerminal(_entry);
            else if (_hub) _hub->goToTerminal(_entry);
        },
        box);
    if (_phone) {
        go->setExpand(true);
        row->addWidget(go, 1);
    } else {
        row->addWidget(go);
        row->addStretch(1);
    }
    return box;
}

void AgentView::notice(const QString &text)
{
    if (_host.toast) _host.toast(this, text);
}

void AgentView::refusal()
{
    if (_hub) notice(AT(_hub->language()).t(QStringLiteral("atPrompt"), {{QStringLiteral("tool"), _entry.state.tool}}));
}

QCoro::Task<void> AgentView::choose(QString label)
{
    if (_sending || !_hub) co_return;
    QPointer<AgentView> self(this);
    _sending = label;
    takeState();
    const bool typed = co_await _hub->choose(_entry, label);
    if (!self || !self->_hub) co_return;
    self->_sending.reset();
    self->takeState();
    // The answer is told only on the question card; once the agent has moved on, it is gone.
    if (!self->_question.widget) co_return;
    const AT at(self->_hub->language());
    self->notice(at.t(typed ? QStringLiteral("sent") : QStringLiteral("questionGone")));
}

QCoro::Task<void> AgentView::sendControl(QByteArray bytes, QString label)
{
    if (!_hub) co_return;
    QPointer<AgentView> self(this);
    const bool typed = co_await _hub->send(_entry, bytes, label);
    if (!self || !self->_hub) co_return;
    if (typed) self->notice(AT(self->_hub->language()).t(QStringLiteral("sent")));
    else self->refusal();
}

QCoro::Task<void> AgentView::pickEffort(QPointer<QWidget> anchor)
{
    if (!_hub || !_host.pick) co_return;
    QPointer<AgentView> self(this);
    std::vector<AgentViewHost::Option> options;
    for (const QString &level : _entry.controls().efforts) options.push_back({level, level, false});
    const QString title = AT(_hub->language()).t(QStringLiteral("effort"));
    const std::optional<QString> chosen = co_await _host.pick(anchor, title, options);
    if (!self || !chosen) co_return;
    const QByteArray bytes = AgentControls::effort(*chosen);
    const QString label = QStringLiteral("/effort ") + *chosen;
    co_await self->sendControl(bytes, label);
}

QCoro::Task<void> AgentView::nextMode()
{
    if (!_hub) co_return;
    QPointer<AgentView> self(this);
    const bool typed = co_await _hub->nextMode(_entry);
    if (!self || !self->_hub) co_return;
    if (typed) self->notice(AT(self->_hub->language()).t(QStringLiteral("sent")));
    else self->refusal();
}

} // namespace agents
