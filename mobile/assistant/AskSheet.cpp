#include "mobile/assistant/AskSheet.h"

#include "app/assistant/service/AskHome.h"
#include "app/assistant/views/AskRows.h"
#include "app/assistant/views/OsBadge.h"
#include "app/assistant/views/OwnModelSetting.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/KitText.h"
#include "app/kit/SweepLine.h"
#include "app/kit/T.h"
#include "assist/AskTexts.h"
#include "data/agents/DT.h"
#include "mobile/kit/FieldFrame.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/ModelSections.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/Ws.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace mobile::assistant {

namespace {

constexpr char32_t chevron = 0xe5cc;
constexpr char32_t warningMark = 0xe002;
constexpr char32_t sparkles = 0xe65f;
constexpr char32_t shieldLock = 0xe897;
constexpr char32_t helpMark = 0xe8fd;
constexpr char32_t sealMark = 0xef76;

QString id(const char *stem, int n) { return QLatin1String(stem) + QString::number(n); }

kit::ColourRole role(const RoleColor &colour, const QWidget *context)
{
    QPointer<const QWidget> at(context);
    return [colour, at] { return colour.resolve(at); };
}

class Bars final : public QWidget {
public:
    Bars() { setFixedSize(200, 26); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Ws::fill.resolve(this));
        p.drawRoundedRect(QRectF(0, 2, 200, 12), 5, 5);
        p.drawRoundedRect(QRectF(0, 18, 140, 9), 4, 4);
    }
};

// The request field: the keyboard's action key reads as a search.
class RequestField final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override
    {
        if (query == Qt::ImEnterKeyType) return int(Qt::EnterKeySearch);
        return QLineEdit::inputMethodQuery(query);
    }
};

class Page final : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Ws::page.resolve(this)); }
};

} // namespace

AskSheet::AskSheet(::assistant::AskHome &home, std::optional<vault::ServerOs> os, QString language,
                   assist::AskController::Choose choose, QString initial, QWidget *parent)
    : QWidget(parent), _home(home)
{
    setObjectName(QStringLiteral("ask-sheet"));
    QPointer<AskSheet> self(this);
    auto wrapped = [self, choose = std::move(choose)](const assist::CommandSuggestion &s) {
        Haptic::light();
        if (self && self->close) self->close();
        if (choose) choose(s);
    };
    _controller = std::make_unique<assist::AskController>(home.assistant(), initial, language, wrapped, std::move(os),
                                                          home.store());
    const assist::AskTexts t(language);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new SheetBar(t.t("ask"),
                             {.onCancel =
                                  [self] {
                                      if (self && self->close) self->close();
                                  },
                              .cancelLabel = t.t("cancel"),
                              .cancelKey = QStringLiteral("ask-cancel")});
    outer->addWidget(bar);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new Page;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 32);
    column->setSpacing(8);

    auto *request = new QWidget;
    auto *requestRow = new QHBoxLayout(request);
    requestRow->setContentsMargins(0, 0, 0, 0);
    requestRow->setSpacing(10);
    auto *fieldBox = new QWidget;
    auto *fieldRow = new QHBoxLayout(fieldBox);
    fieldRow->setContentsMargins(10, 0, 10, 0);
    fieldRow->setSpacing(8);
    fieldRow->addWidget(new kit::AnyIcon(kit::QvGlyph::assistant, 18, role(Ws::accent, this)));
    _field = new RequestField(initial);
    _field->setObjectName(QStringLiteral("ask-field"));
    _field->setPlaceholderText(t.t("hint"));
    _field->setFrame(false);
    _field->setMinimumHeight(44);
    _field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    fieldRow->addWidget(_field, 1);
    requestRow->addWidget(new FieldFrame(fieldBox), 1);
    _go = new PhoneButton(
        t.t("ask"),
        [self] {
            if (!self) return;
            Haptic::light();
            self->_controller->ask();
        },
        PhoneButton::Options{.height = 44, .expand = false, .key = QStringLiteral("ask-go")});
    _go->setObjectName(QStringLiteral("ask-go"));
    requestRow->addWidget(_go);
    column->addWidget(request);
    // The 2 px slot under the request row: empty, with a bar sweeping across while a request runs.
    auto *progressSlot = new QWidget;
    progressSlot->setObjectName(QStringLiteral("ask-progress-slot"));
    progressSlot->setFixedHeight(2);
    auto *slotLayout = new QVBoxLayout(progressSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    _progress = new kit::SweepLine(role(Ws::cell, this), role(Ws::accent, this), kit::SweepLine::Idle::blank);
    _progress->setObjectName(QStringLiteral("ask-progress"));
    _progress->hide();
    slotLayout->addWidget(_progress);
    column->addWidget(progressSlot);

    const auto &shownOs = _controller->os();
    if (!shownOs) {
        column->addWidget(new TextBlock(t.t("notDetected"), Ws::footnote, Ws::secondary));
    } else {
        auto *line = new QWidget;
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        row->addWidget(new TextBlock(t.t("for"), Ws::footnote, Ws::secondary));
        auto *badge = new ::assistant::OsBadge(*shownOs, role(Ws::secondary, this));
        badge->setObjectName(QStringLiteral("ask-os"));
        row->addWidget(badge);
        if (!shownOs->shell.isEmpty()) {
            row->addSpacing(8);
            auto *shell = new kit::ElidedText(shownOs->shell, kit::T::monoFont(13), role(Ws::tertiary, this));
            row->addWidget(shell);
        }
        row->addStretch(1);
        column->addWidget(line);
    }
    auto *privacy = new QWidget;
    privacy->setObjectName(QStringLiteral("ask-privacy"));
    auto *privacyRow = new QHBoxLayout(privacy);
    privacyRow->setContentsMargins(0, 0, 0, 0);
    privacyRow->setSpacing(4);
    privacyRow->addWidget(new kit::AnyIcon(shieldLock, 13, role(Ws::tertiary, this)));
    privacyRow->addWidget(new TextBlock(t.t("privacy"), Ws::footnote, Ws::tertiary), 1);
    column->addWidget(privacy);

    auto *body = new QWidget;
    _body = new QVBoxLayout(body);
    _body->setContentsMargins(0, 8, 0, 0);
    _body->setSpacing(12);
    column->addWidget(body);
    column->addStretch(1);
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);

    connect(_field, &QLineEdit::textChanged, this, [this](const QString &text) { _controller->edit(text); });
    // The keyboard's action key asks, even while a request runs; it never chooses.
    connect(_field, &QLineEdit::returnPressed, this, [this] { _controller->ask(); });
    connect(_controller.get(), &assist::AskController::changed, this, &AskSheet::refresh);
    refresh();
    QTimer::singleShot(0, _field, [field = QPointer<QLineEdit>(_field)] {
        if (field) field->setFocus();
    });
    if (!initial.trimmed().isEmpty()) _controller->ask();
}

AskSheet::~AskSheet() { _controller->dispose(); }

void AskSheet::refresh()
{
    const auto phase = _controller->phase();
    const auto &result = _controller->result();
    _progress->setWorking(phase == assist::AskPhase::working);
    _progress->setVisible(phase == assist::AskPhase::working);
    _go->setEnabled(phase != assist::AskPhase::working && !_controller->typed().trimmed().isEmpty());
    const Body kind = _controller->body();
    // The body is made again only when what kind of body it is changes; an answer arriving
    // changes only the tiles it changed, so the one under the finger keeps its widget.
    if (kind != _bodyKind) makeBody(kind);
    if (kind != Body::answer) return;
    const assist::AskTexts t(_controller->language());
    std::vector<kit::RowsModel::Row> slotRows, tiles;
    for (kit::RowsModel::Row &row : ::assistant::askRows(_controller->lines())) {
        const auto line = row.value.value<assist::AskLine>();
        if (line.kind == assist::AskLine::slot) slotRows.push_back(std::move(row));
        else if (line.kind == assist::AskLine::row) tiles.push_back(std::move(row));
    }
    std::vector<ModelSections::Part> parts;
    if (result->slotCount > 0)
        parts.push_back({.id = QStringLiteral("suggested"),
                         .header = t.t("suggested"),
                         .key = QStringLiteral("ask-section-suggested"),
                         .rows = std::move(slotRows)});
    const bool library = !tiles.empty();
    if (library)
        parts.push_back({.id = QStringLiteral("library"),
                         .header = result->slotCount > 0 ? t.t("library") : QString(),
                         .footer = t.footer(*result),
                         .key = QStringLiteral("ask-section-library"),
                         .rows = std::move(tiles)});
    _sections->setSections(std::move(parts));
    _source->setText(library ? QString() : t.footer(*result, false));
    _source->setVisible(!library);
}

void AskSheet::makeBody(Body kind)
{
    while (QLayoutItem *item = _body->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        delete item;
    }
    _bodyKind = kind;
    _sections = nullptr;
    _source = nullptr;
    const assist::AskTexts t(_controller->language());
    const auto paragraph = [&](const QString &text, const char *name) {
        auto *block = new TextBlock(text, Ws::subhead, Ws::secondary, 6);
        if (name) block->setObjectName(QLatin1String(name));
        return block;
    };
    if (kind == Body::needsModel || kind == Body::modelFailed) {
        ::assistant::ModelRowLook look{
            role(Ws::label, this), role(Ws::secondary, this), role(Ws::accent, this), role(Ws::fill, this), 15, 13};
        QPointer<AskSheet> self(this);
        auto *notice = new ::assistant::AskModelNeeded(
            _home.store(), kind == Body::modelFailed,
            [self] {
                if (self) self->_controller->retry();
            },
            _controller->language(), look);
        notice->setContentsMargins(16, 12, 16, 12);
        _body->addWidget(new Section({notice}, {}));
    } else if (kind == Body::looking) {
        _body->addWidget(paragraph(t.t("looking"), "ask-looking"));
    } else if (kind == Body::nothing) {
        _body->addWidget(paragraph(t.t("nothing"), "ask-nothing"));
    } else if (kind == Body::answer) {
        auto *list = new QWidget;
        list->setObjectName(QStringLiteral("ask-list"));
        auto *listColumn = new QVBoxLayout(list);
        listColumn->setContentsMargins(0, 0, 0, 0);
        listColumn->setSpacing(16);
        _sections = new ModelSections([this](const kit::RowsModel &rows, int at) {
            const auto line = rows.value<assist::AskLine>(at);
            QWidget *made = line.kind == assist::AskLine::slot ? slotView(line) : tile(line);
            made->setProperty("qv-line", QVariant::fromValue(line));
            return made;
        });
        _sections->setUpdate([](QWidget *widget, const kit::RowsModel &rows, int at) {
            const auto now = rows.value<assist::AskLine>(at);
            const auto was = widget->property("qv-line").value<assist::AskLine>();
            // The phone shows no highlight: only a new number is taken in place.
            if (!::assistant::askRowTakes(was, now)) return false;
            if (now.number != was.number) ::assistant::renumberAskKeys(widget, now.number);
            widget->setProperty("qv-line", QVariant::fromValue(now));
            return true;
        });
        listColumn->addWidget(_sections);
        _source = paragraph(QString(), "ask-source");
        listColumn->addWidget(_source);
        _body->addWidget(list);
    }
}

QWidget *AskSheet::slotView(const assist::AskLine &slot)
{
    const auto &row = slot.suggestion;
    const int number = slot.number;
    const assist::AskTexts t(_controller->language());
    QWidget *view;
    if (!row) {
        view = new QWidget;
        auto *line = new QHBoxLayout(view);
        line->setContentsMargins(60, 0, 16, 0);
        if (slot.waiting) line->addWidget(new Bars);
        else if (slot.firstEmpty) line->addWidget(new TextBlock(t.t("noMore"), Ws::subhead, Ws::tertiary));
        line->addStretch(1);
    } else {
        const auto s = *row;
        const ::agents::DT dt(_controller->language());
        QWidget *mark;
        if (s.warning) mark = new kit::AnyIcon(warningMark, 20, role(Ws::warning, this));
        else if (s.source == assist::SuggestionSource::library)
            mark = new kit::AnyIcon(chevron, 20, role(Ws::tertiary, this));
        else mark = new kit::AnyIcon(sparkles, 20, role(Ws::accent, this));
        if (s.warning || s.source == assist::SuggestionSource::model) mark->setObjectName(id("ask-ai-", number));
        auto *title = new kit::ElidedText(s.command, kit::T::monoFont(15), role(Ws::label, this));
        title->setObjectName(id("ask-command-", number));
        QWidget *subtitle;
        if (s.warning) {
            subtitle = new TextBlock(t.t("checkFirst") + QStringLiteral(": ") + dt.ask(*s.warning), Ws::footnote,
                                     Ws::warning);
            subtitle->setObjectName(id("ask-warning-", number));
        } else if (s.verification == assist::Verification::unverified) {
            subtitle = new TextBlock(t.t("notVerified") + QStringLiteral(": ") + s.explanation, Ws::footnote,
                                     Ws::warning);
            subtitle->setObjectName(id("ask-unverified-", number));
        } else {
            subtitle = new TextBlock(s.explanation, Ws::footnote, Ws::secondary);
        }
        QPointer<AskSheet> self(this);
        view = new Tile({.title = title,
                         .subtitle = subtitle,
                         .leading = mark,
                         .onTap =
                             [self, s] {
                                 if (self) self->_controller->choose(s);
                             },
                         .key = id("ask-row-", number)});
        view->setObjectName(id("ask-row-", number));
    }
    view->setFixedHeight(slotHeight);
    auto *holder = new QWidget;
    holder->setObjectName(id("ask-slot-", slot.index));
    auto *wrap = new QVBoxLayout(holder);
    wrap->setContentsMargins(0, 0, 0, 0);
    wrap->addWidget(view);
    return holder;
}

QWidget *AskSheet::tile(const assist::AskLine &row)
{
    const auto s = *row.suggestion;
    const int number = row.number;
    const assist::AskTexts t(_controller->language());
    const ::agents::DT dt(_controller->language());
    QWidget *mark;
    if (s.warning) mark = new kit::AnyIcon(warningMark, 20, role(Ws::warning, this));
    else if (s.source == assist::SuggestionSource::model) {
        mark = new kit::AnyIcon(kit::QvGlyph::assistant, 20, role(Ws::accent, this));
        mark->setObjectName(id("ask-ai-", number));
    } else mark = new kit::AnyIcon(chevron, 20, role(Ws::tertiary, this));
    auto *title = new TextBlock(s.command, Ws::body, Ws::label, 3);
    title->setFont(kit::T::monoFont(15));
    title->setObjectName(id("ask-command-", number));
    auto *under = new QWidget;
    auto *column = new QVBoxLayout(under);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new TextBlock(s.explanation, Ws::footnote, Ws::secondary, 2));
    const auto markedLine = [&](char32_t icon, const QString &text, const RoleColor &colour, int weight,
                                const QString &name) {
        auto *line = new QWidget;
        line->setObjectName(name);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        if (icon) row->addWidget(new kit::AnyIcon(icon, 13, role(colour, this)), 0, Qt::AlignTop);
        row->addWidget(new TextBlock(text, Ws::footnote, colour, 2, weight), 1);
        column->addWidget(line);
    };
    if (s.verification == assist::Verification::unverified)
        markedLine(helpMark, t.t("notVerified") + QStringLiteral(": ") + t.t("notVerifiedTip"), Ws::warning, 600,
                   id("ask-unverified-", number));
    else if (s.verification == assist::Verification::verified)
        markedLine(sealMark, t.t("verified"), Ws::tertiary, 0, id("ask-verified-", number));
    if (s.warning)
        markedLine(0, t.t("checkFirst") + QStringLiteral(": ") + dt.ask(*s.warning), Ws::warning, 600,
                   id("ask-warning-", number));
    QPointer<AskSheet> self(this);
    auto *view = new Tile({.title = title,
                           .subtitle = under,
                           .leading = mark,
                           .onTap =
                               [self, s] {
                                   if (self) self->_controller->choose(s);
                               },
                           .key = id("ask-row-", number)});
    view->setObjectName(id("ask-row-", number));
    return view;
}

void showAskSheet(QWidget *context, ::assistant::AskHome &home, std::optional<vault::ServerOs> os, QString language,
                  std::function<void(const QString &command)> type)
{
    // The sheet closes itself first; the command is typed on the next turn, and only as one line.
    auto choose = [type](const assist::CommandSuggestion &s) {
        QTimer::singleShot(0, qApp, [type, command = s.command] {
            if (const auto text = assist::commandToType(command); text && type) type(*text);
        });
    };
    auto *sheet = new AskSheet(home, std::move(os), std::move(language), choose);
    QPointer<FittedSheet> holder(FittedSheet::open(context, sheet));
    sheet->close = [holder] {
        if (holder) holder->close();
    };
}

} // namespace mobile::assistant
