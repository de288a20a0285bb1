#include "app/assistant/AskPanel.h"

#include "app/assistant/service/AskHome.h"
#include "app/assistant/views/AskRows.h"
#include "app/assistant/views/OsBadge.h"
#include "app/assistant/views/OwnModelSetting.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/ClampedText.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/ModelColumn.h"
#include "app/kit/RowsModel.h"
#include "app/kit/SweepLine.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/Tabs.h"
#include "app/shell/WindowManager.h"
#include "assist/AskTexts.h"
#include "data/agents/DT.h"
#include "terminal/session/TerminalSession.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace assistant {

namespace {

constexpr char32_t chevron = 0xe5cc;
constexpr char32_t warningMark = 0xe002;
constexpr char32_t checkMark = 0xe5ca;
constexpr char32_t phoneLock = 0xe0dc;

QString id(const char *stem, int n) { return QLatin1String(stem) + QString::number(n); }

// A rule in the line colour of the palette in use, 1 px unless told.
class Rule final : public QWidget {
public:
    explicit Rule(int height = 1) { setFixedHeight(height); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), kit::T::line()); }
};

// A filled slot or row: highlighted in the amber wash, hovered in the hover colour; a click
// chooses it.
class Choosable final : public QWidget {
public:
    Choosable(bool highlighted, std::function<void()> tap) : _highlighted(highlighted), _tap(std::move(tap))
    {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
    }
    void setHighlighted(bool highlighted)
    {
        if (_highlighted == highlighted) return;
        _highlighted = highlighted;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (_highlighted || underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(_highlighted ? kit::T::amberWash() : kit::T::hover());
            p.drawRoundedRect(QRectF(rect()).adjusted(6, 1, -6, -1), 8, 8);
        }
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _tap) _tap();
    }

private:
    bool _highlighted;
    std::function<void()> _tap;
};

// Two grey bars where a model suggestion will come.
class Placeholder final : public QWidget {
public:
    Placeholder() { setFixedSize(220, 24); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kit::T::line());
        p.drawRoundedRect(QRectF(0, 2, 220, 10), 4, 4);
        p.drawRoundedRect(QRectF(0, 16, 150, 8), 4, 4);
    }
};

// The mark before a suggestion's command. In a model slot every mark but a plain library
// suggestion's chevron says the AI wrote it (a warned one too); in a row after the slots only an
// unwarned model suggestion's does.
QWidget *leadingMark(const assist::CommandSuggestion &s, int n, const assist::AskTexts &t, bool inSlot)
{
    const bool model = s.source == assist::SuggestionSource::model;
    kit::AnyIcon *mark;
    if (s.warning) mark = new kit::AnyIcon(warningMark, 16, [] { return kit::T::warning(); });
    else if (model) mark = new kit::AnyIcon(kit::QvGlyph::assistant, 16, [] { return kit::T::amber(); });
    else mark = new kit::AnyIcon(chevron, 15, [] { return kit::T::textMuted(); });
    if (inSlot ? (model || s.warning) : (model && !s.warning)) {
        mark->setObjectName(id("ask-ai-", n));
        mark->setToolTip(t.t("byAi"));
    }
    mark->setFixedWidth(20);
    return mark;
}

QWidget *checkMarkOf(const assist::CommandSuggestion &s, int n, const assist::AskTexts &t)
{
    using assist::Verification;
    if (s.verification == Verification::unverified) {
        auto *tag = new QLabel(t.t("notVerified"));
        tag->setObjectName(id("ask-unverified-", n));
        tag->setToolTip(t.t("notVerifiedTip"));
        tag->setFont(kit::T::font(11, 500));
        const QString colour = kit::T::warning().name();
        tag->setStyleSheet(
            QStringLiteral("QLabel { color: %1; border: 1px solid %1; border-radius: 4px; padding: 0 4px; }")
                .arg(colour));
        return tag;
    }
    if (s.verification == Verification::verified) {
        auto *box = new QWidget;
        box->setObjectName(id("ask-verified-", n));
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(3);
        row->addWidget(new kit::AnyIcon(checkMark, 12, [] { return kit::T::textFaint(); }));
        row->addWidget(new kit::ElidedText(t.t("verified"), kit::T::font(11), [] { return kit::T::textFaint(); }));
        return box;
    }
    return nullptr;
}

} // namespace

AskPanel::AskPanel(AskHome &home, std::optional<vault::ServerOs> os, QString language, QString initial,
                   assist::AskController::Choose choose, QWidget *parent)
    : QWidget(parent), _home(home)
{
    setObjectName(QStringLiteral("ask-panel"));
    _controller = std::make_unique<assist::AskController>(home.assistant(), initial, language, std::move(choose),
                                                          std::move(os), home.store());
    const assist::AskTexts t(language);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *top = new QWidget;
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    row->addWidget(new kit::AnyIcon(kit::QvGlyph::assistant, 18, [] { return kit::T::amber(); }));
    _field = new QLineEdit(initial);
    _field->setObjectName(QStringLiteral("ask-field"));
    _field->setPlaceholderText(t.t("hint"));
    _field->setFont(kit::T::font(15));
    _field->setFrame(false);
    _field->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    styleField();
    _field->installEventFilter(this);
    row->addWidget(_field, 1);
    column->addWidget(top);
    // The 2 px line under the field: a plain line, with a bar sweeping over it in the accent
    // colour while a request runs.
    auto *progressSlot = new Rule(2);
    progressSlot->setObjectName(QStringLiteral("ask-progress-slot"));
    auto *slotLayout = new QVBoxLayout(progressSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    _progress = new kit::SweepLine([] { return kit::T::line(); }, [] { return kit::T::amber(); },
                                   kit::SweepLine::Idle::track);
    _progress->setObjectName(QStringLiteral("ask-progress"));
    _progress->hide();
    slotLayout->addWidget(_progress);
    column->addWidget(progressSlot);

    auto *lines = new QWidget;
    auto *linesColumn = new QVBoxLayout(lines);
    linesColumn->setContentsMargins(16, 8, 16, 8);
    linesColumn->setSpacing(3);
    auto *system = new QWidget;
    auto *systemRow = new QHBoxLayout(system);
    systemRow->setContentsMargins(0, 0, 0, 0);
    systemRow->setSpacing(4);
    const auto &shownOs = _controller->os();
    const auto muted = [] { return kit::T::textMuted(); };
    if (!shownOs) {
        systemRow->addWidget(new kit::ElidedText(t.t("notDetected"), kit::T::font(12), muted));
    } else {
        systemRow->addWidget(new kit::ElidedText(t.t("for"), kit::T::font(12), muted));
        auto *badge = new OsBadge(*shownOs, muted);
        badge->setObjectName(QStringLiteral("ask-os"));
        systemRow->addWidget(badge);
        if (!shownOs->shell.isEmpty()) {
            systemRow->addSpacing(8);
            systemRow->addWidget(new kit::ElidedText(shownOs->shell, kit::T::monoFont(12), muted));
        }
    }
    systemRow->addStretch(1);
    linesColumn->addWidget(system);
    auto *privacy = new QWidget;
    privacy->setObjectName(QStringLiteral("ask-privacy"));
    auto *privacyRow = new QHBoxLayout(privacy);
    privacyRow->setContentsMargins(0, 0, 0, 0);
    privacyRow->setSpacing(4);
    const auto faint = [] { return kit::T::textFaint(); };
    privacyRow->addWidget(new kit::AnyIcon(phoneLock, 12, faint));
    privacyRow->addWidget(new kit::ElidedText(t.t("privacy"), kit::T::font(12), faint));
    privacyRow->addStretch(1);
    linesColumn->addWidget(privacy);
    column->addWidget(lines);

    _body = new QWidget;
    _bodyLayout = new QVBoxLayout(_body);
    _bodyLayout->setContentsMargins(0, 0, 0, 0);
    _bodyLayout->setSpacing(0);
    column->addWidget(_body);

    connect(_field, &QLineEdit::textChanged, this, [this](const QString &text) { _controller->edit(text); });
    connect(_controller.get(), &assist::AskController::changed, this, &AskPanel::refresh);
    setFixedWidth(width);
    refresh();
    QTimer::singleShot(0, _field, [field = QPointer<QLineEdit>(_field)] {
        if (field) field->setFocus(Qt::PopupFocusReason);
    });
    if (!initial.trimmed().isEmpty()) _controller->ask();
}

AskPanel::~AskPanel() { _controller->dispose(); }

// The field's text follows the palette in use; a style sheet would otherwise keep the first one.
void AskPanel::styleField()
{
    _field->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }").arg(kit::T::text().name()));
}

bool AskPanel::event(QEvent *event)
{
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) styleField();
    return QWidget::event(event);
}

QSize AskPanel::sizeHint() const { return QSize(width, QWidget::sizeHint().height()); }

void AskPanel::refresh()
{
    const bool working = _controller->phase() == assist::AskPhase::working;
    _progress->setWorking(working);
    _progress->setVisible(working);
    const assist::AskTexts t(_controller->language());
    const auto &result = _controller->result();
    const Body kind = _controller->body();
    // The body is made again only when what kind of body it is changes; an answer arriving
    // changes only the rows it changed, so a row under the pointer keeps its widget.
    if (kind != _bodyKind) makeBody(kind);
    if (kind == Body::answer) {
        _lines->setRows(askRows(_controller->lines()));
        _scroll->setFixedHeight(std::min(listMaxHeight, 12 + _column->rowsHeight()));
    }
    if (_footer && result) _footer->setText(t.footer(*result));
    updateGeometry();
    if (!qobject_cast<kit::ModalLayer *>(parentWidget())) adjustSize();
    keepPlace();
}

void AskPanel::makeBody(Body kind)
{
    while (QLayoutItem *item = _bodyLayout->takeAt(0)) {
        // Out of the tree at once, deleted once the event that led here is over.
        if (QWidget *old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        delete item;
    }
    // The old column goes with its body: it follows the lines no more.
    if (_column && _lines) _lines->disconnect(_column);
    _bodyKind = kind;
    _scroll = nullptr;
    _column = nullptr;
    _footer = nullptr;
    const assist::AskTexts t(_controller->language());
    const auto note = [&](const QString &text, const char *name) {
        auto *label = new kit::KitLabel(text, kit::T::font(13), [] { return kit::T::textMuted(); });
        if (name) label->setObjectName(QLatin1String(name));
        label->setWordWrap(true);
        label->setContentsMargins(16, 12, 16, 14);
        return label;
    };
    if (kind == Body::needsModel || kind == Body::modelFailed) {
        _bodyLayout->addWidget(new Rule);
        ModelRowLook look{[] { return kit::T::text(); },
                          [] { return kit::T::textMuted(); },
                          [] { return kit::T::amber(); },
                          [] { return kit::T::line(); },
                          13,
                          12};
        QPointer<AskPanel> self(this);
        auto *notice = new AskModelNeeded(
            _home.store(), kind == Body::modelFailed,
            [self] {
                if (self) self->_controller->retry();
            },
            _controller->language(), look);
        notice->setContentsMargins(16, 12, 16, 14);
        _bodyLayout->addWidget(notice);
    } else if (kind == Body::looking) {
        _bodyLayout->addWidget(note(t.t("looking"), "ask-looking"));
    } else if (kind == Body::answer || kind == Body::nothing) {
        _bodyLayout->addWidget(new Rule);
        _bodyLayout->addWidget(kind == Body::answer ? answerList() : note(t.t("nothing"), "ask-nothing"));
        _bodyLayout->addWidget(new Rule);
        _footer = new kit::KitLabel(QString(), kit::T::font(12), [] { return kit::T::textFaint(); });
        _footer->setObjectName(QStringLiteral("ask-source"));
        _footer->setWordWrap(true);
        _footer->setContentsMargins(16, 8, 16, 12);
        _bodyLayout->addWidget(_footer);
    }
}

QWidget *AskPanel::answerList()
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(0);
    if (!_lines) _lines = new kit::RowsModel(this);
    // A list made again starts from no rows: every widget of the old one went with it.
    _lines->setRows({});
    _column = new kit::ModelColumn(
        *_lines, [this](const kit::RowsModel &rows, int at) { return lineView(rows.value<assist::AskLine>(at)); });
    _column->setUpdate([](QWidget *widget, const kit::RowsModel &rows, int at) {
        const auto now = rows.value<assist::AskLine>(at);
        const auto was = widget->property("qv-line").value<assist::AskLine>();
        if (!askRowTakes(was, now)) return false;
        if (now.number != was.number) renumberAskKeys(widget, now.number);
        // A row is its own choosable; a slot holds one.
        auto *choosable = dynamic_cast<Choosable *>(widget);
        for (QObject *child : widget->children())
            if (!choosable) choosable = dynamic_cast<Choosable *>(child);
        if (choosable) choosable->setHighlighted(now.highlighted);
        widget->setProperty("qv-line", QVariant::fromValue(now));
        return true;
    });
    column->addWidget(_column);
    column->addStretch(1);
    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("ask-list"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidget(list);
    _scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    return _scroll;
}

QWidget *AskPanel::lineView(const assist::AskLine &line)
{
    const assist::AskTexts t(_controller->language());
    QWidget *w = nullptr;
    if (line.kind == assist::AskLine::header) {
        QFont small = kit::T::font(11, 600);
        small.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        auto *header = new kit::ElidedText(t.t(line.model ? "suggested" : "library").toUpper(), small,
                                           [] { return kit::T::textFaint(); });
        header->setObjectName(line.model ? QStringLiteral("ask-section-suggested")
                                         : QStringLiteral("ask-section-library"));
        w = new QWidget;
        auto *inset = new QHBoxLayout(w);
        inset->setContentsMargins(20, 8, 20, 4);
        inset->addWidget(header);
    } else if (line.kind == assist::AskLine::slot) {
        w = slotView(line);
    } else {
        w = rowView(line);
    }
    w->setProperty("qv-line", QVariant::fromValue(line));
    return w;
}

QWidget *AskPanel::slotView(const assist::AskLine &slot)
{
    const auto &row = slot.suggestion;
    const int number = slot.number;
    const assist::AskTexts t(_controller->language());
    const agents::DT dt(_controller->language());
    QWidget *box;
    if (!row) {
        box = new QWidget;
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(46, 0, 20, 0);
        if (slot.waiting) line->addWidget(new Placeholder);
        else if (slot.firstEmpty)
            line->addWidget(new kit::ElidedText(t.t("noMore"), kit::T::font(13), [] { return kit::T::textFaint(); }));
        line->addStretch(1);
    } else {
        const auto suggestion = *row;
        QPointer<AskPanel> self(this);
        box = new Choosable(slot.highlighted, [self, suggestion] {
            if (self) self->_controller->choose(suggestion);
        });
        box->setObjectName(id("ask-row-", number));
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(20, 4, 20, 4);
        line->setSpacing(6);
        line->addWidget(leadingMark(suggestion, number, t, true), 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *command = new kit::ElidedText(suggestion.command, kit::T::monoFont(13), [] { return kit::T::text(); });
        command->setObjectName(id("ask-command-", number));
        texts->addWidget(command);
        if (suggestion.warning) {
            auto *w = new kit::ElidedText(t.t("checkFirst") + QStringLiteral(": ") + dt.ask(*suggestion.warning),
                                          kit::T::font(12), [] { return kit::T::warning(); });
            w->setObjectName(id("ask-warning-", number));
            texts->addWidget(w);
        } else {
            texts->addWidget(
                new kit::ElidedText(suggestion.explanation, kit::T::font(12), [] { return kit::T::textMuted(); }));
        }
        line->addLayout(texts, 1);
        if (QWidget *check = checkMarkOf(suggestion, number, t)) line->addWidget(check, 0, Qt::AlignVCenter);
    }
    box->setFixedHeight(slotHeight);
    // The slot's place is named by its index, which stays while its row fills in.
    auto *holder = new QWidget;
    holder->setObjectName(id("ask-slot-", slot.index));
    auto *wrap = new QVBoxLayout(holder);
    wrap->setContentsMargins(0, 0, 0, 0);
    wrap->addWidget(box);
    return holder;
}

QWidget *AskPanel::rowView(const assist::AskLine &row)
{
    const auto suggestion = *row.suggestion;
    const int number = row.number;
    const assist::AskTexts t(_controller->language());
    const agents::DT dt(_controller->language());
    QPointer<AskPanel> self(this);
    auto *box = new Choosable(row.highlighted, [self, suggestion] {
        if (self) self->_controller->choose(suggestion);
    });
    box->setObjectName(id("ask-row-", number));
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(20, 7, 20, 7);
    line->setSpacing(6);
    line->addWidget(leadingMark(suggestion, number, t, false), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *command = new kit::ClampedText(
        suggestion.command, kit::T::monoFont(13), [] { return kit::T::text(); }, 2);
    command->setObjectName(id("ask-command-", number));
    texts->addWidget(command);
    texts->addWidget(new kit::ElidedText(suggestion.explanation, kit::T::font(12), [] { return kit::T::textMuted(); }));
    if (suggestion.warning) {
        auto *w = new kit::ElidedText(t.t("checkFirst") + QStringLiteral(": ") + dt.ask(*suggestion.warning),
                                      kit::T::font(12), [] { return kit::T::warning(); });
        w->setObjectName(id("ask-warning-", number));
        texts->addWidget(w);
    }
    line->addLayout(texts, 1);
    auto *end = new QVBoxLayout;
    end->setSpacing(2);
    if (QWidget *check = checkMarkOf(suggestion, number, t)) end->addWidget(check, 0, Qt::AlignRight);
    if (suggestion.source == assist::SuggestionSource::library && suggestion.page)
        end->addWidget(new kit::ElidedText(*suggestion.page, kit::T::monoFont(11), [] { return kit::T::textFaint(); }),
                       0, Qt::AlignRight);
    end->addStretch(1);
    line->addLayout(end);
    return box;
}

bool AskPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Down:
            _controller->move(+1);
            return true;
        case Qt::Key_Up:
            _controller->move(-1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            _controller->submit();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AskPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    kit::T::paintSurface(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                         kit::Surface::plain(14, kit::T::lineStrong(), 1, kit::T::sheet()));
}

// The modal layer centres its card; the panel keeps its top at 14% of the window's height.
void AskPanel::keepPlace()
{
    QWidget *layer = parentWidget();
    if (!layer || _placing) return;
    const QPoint want((layer->width() - width) / 2, int(0.14 * layer->height()));
    if (pos() == want) return;
    _placing = true;
    move(want);
    _placing = false;
}

void AskPanel::moveEvent(QMoveEvent *) { keepPlace(); }
void AskPanel::resizeEvent(QResizeEvent *) { keepPlace(); }

void showAsk(QWidget *context, const QString &initial)
{
    shell::WindowManager *windows = shell::WindowManager::current();
    if (!context || !windows) return;
    auto &tabs = windows->services().get<app::SessionTabs>();
    const QString language = tabs.language();
    app::TerminalTab *tab = tabs.currentTab();
    if (tab && tab->panes.empty()) tab = nullptr;
    if (!tab && initial.trimmed().isEmpty()) {
        kit::showToast(context->window(), assist::AskTexts(language).t("openTerminal"),
                       {.life = std::chrono::milliseconds(3000)});
        return;
    }
    std::weak_ptr<app::TerminalPane> pane;
    std::optional<vault::ServerOs> os;
    if (tab) {
        pane = tab->pane().shared_from_this();
        os = paneOs(tab->pane());
    }
    auto route = std::make_shared<QPointer<kit::ModalRoute>>();
    app::Openers *openers = &windows->services().get<app::Openers>();
    auto choose = [route, pane, openers](const assist::CommandSuggestion &suggestion) {
        if (*route) (*route)->dismiss();
        QTimer::singleShot(0, qApp, [pane, openers, command = suggestion.command] {
            const auto held = pane.lock();
            if (!held || held->disposed()) return;
            // Ask never runs anything: a command that would need a line break is not typed.
            if (const auto text = assist::commandToType(command)) terminal::pasteSnippet(held->session(), *text);
            openers->requestFocus(held.get());
        });
    };
    auto *panel = new AskPanel(AskHome::of(tabs.lifetime()), os, language, initial, choose);
    kit::ModalOptions options;
    options.dismissible = true;
    kit::ModalRoute *pushed = kit::pushModal(context, panel, options);
    if (!pushed) {
        delete panel;
        return;
    }
    *route = pushed;
    panel->setRoute(pushed);
}

} // namespace assistant
