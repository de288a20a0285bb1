#include "app/tunnels/TunnelWizard.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Motion.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/tunnels/service/TunnelTexts.h"
#include "core_api/ShownText.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tunnels {

namespace {

using kit::T;

constexpr int kContentWidth = 560;
constexpr char32_t kSwap = char32_t(0xe8d4);

// A value from 0 to 1 that moves to its target over the kit's quick duration (at once under
// reduced motion) and repaints its widget on the way.
class Fade final {
public:
    Fade(QWidget *owner, bool on) : _owner(owner), _value(on ? 1.0 : 0.0) { }
    ~Fade() { delete _animation; } // before the owner's children go, as it points back here
    Fade(const Fade &) = delete;
    Fade &operator=(const Fade &) = delete;
    double value() const { return _value; }
    void moveTo(bool on)
    {
        const double target = on ? 1.0 : 0.0;
        if (!_animation) {
            _animation = new QVariantAnimation(_owner);
            QObject::connect(_animation, &QVariantAnimation::valueChanged, _owner, [this](const QVariant &v) {
                _value = v.toDouble();
                _owner->update();
            });
        }
        _animation->stop();
        _animation->setStartValue(_value);
        _animation->setEndValue(target);
        kit::Motion::start(_animation, kit::Motion::quick, kit::Motion::easing());
    }

private:
    QWidget *_owner;
    double _value;
    QVariantAnimation *_animation = nullptr;
};

// A surface that can be chosen: the accent wash and outline when chosen, the hover colour under
// the pointer, both fading in and out; a click chooses it.
class ChoiceSurface final : public QWidget {
public:
    ChoiceSurface(bool chosen, double radius, std::function<void()> onTap)
        : _chosen(chosen), _radius(radius), _onTap(std::move(onTap)), _wash(this, chosen), _hover(this, false)
    {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
    }
    bool chosen() const { return _chosen; }
    void setChosen(bool chosen)
    {
        if (chosen == _chosen) return;
        _chosen = chosen;
        _wash.moveTo(chosen);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor clear(0, 0, 0, 0);
        const QColor hovered = kit::mix(clear, T::hover(), _hover.value());
        p.setBrush(kit::mix(hovered, T::amberWash(), _wash.value()));
        p.setPen(_radius > 4 ? QPen(kit::mix(T::line(), T::amber(), _wash.value()), 1) : QPen(Qt::NoPen));
        p.drawRoundedRect(box, _radius, _radius);
    }
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::HoverEnter) _hover.moveTo(true);
        else if (event->type() == QEvent::HoverLeave) _hover.moveTo(false);
        return QWidget::event(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap) _onTap();
    }

private:
    bool _chosen;
    double _radius;
    std::function<void()> _onTap;
    Fade _wash;
    Fade _hover;
};

// The radio mark of a kind card.
class RadioMark final : public QWidget {
public:
    explicit RadioMark(bool on) : _on(on), _fill(this, on) { setFixedSize(16, 16); }
    void setOn(bool on)
    {
        if (on == _on) return;
        _on = on;
        _fill.moveTo(on);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double on = _fill.value();
        p.setPen(QPen(kit::mix(T::lineStrong(), T::amber(), on), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(1, 1, 14, 14));
        if (on > 0) {
            const double d = 7 * on;
            p.setPen(Qt::NoPen);
            p.setBrush(T::amber());
            p.drawEllipse(QRectF(8 - d / 2, 8 - d / 2, d, d));
        }
    }

private:
    bool _on;
    Fade _fill;
};

// A step chip: its number, two spaces and the step's name.
class StepChip final : public QWidget {
public:
    StepChip(const QString &text, bool current, bool reached) : _text(text), _current(current), _reached(reached)
    {
        const QFontMetrics metrics(font());
        setFixedSize(metrics.horizontalAdvance(_text) + 20, 24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(_current ? T::amberWash() : QColor(Qt::transparent));
        p.setPen(QPen(_reached ? T::amber() : T::line(), 1));
        p.drawRoundedRect(box, 12, 12);
        p.setPen(_current ? T::text() : T::textMuted());
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, _text);
    }
    QFont font() const { return T::font(12, _current ? 600 : 400); }

private:
    QString _text;
    bool _current;
    bool _reached;
};

QWidget *chipLine()
{
    auto *line = new QWidget;
    line->setFixedSize(14, 24);
    line->setAttribute(Qt::WA_TranslucentBackground);
    struct Paint final : QObject {
        using QObject::QObject;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() != QEvent::Paint) return false;
            auto *w = static_cast<QWidget *>(watched);
            QPainter p(w);
            p.setPen(QPen(T::line(), 1));
            p.drawLine(QPointF(1, 12), QPointF(w->width() - 1, 12));
            return true;
        }
    };
    line->installEventFilter(new Paint(line));
    return line;
}

kit::KitLabel *paragraph(const QString &text, const QFont &font, kit::ColourRole colour)
{
    auto *label = new kit::KitLabel(text, font, std::move(colour));
    label->setWordWrap(true);
    return label;
}

QString wizardPortText(int port) { return port == 0 ? QString() : QString::number(port); }

int portFrom(const QString &text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    return ok ? port : 0;
}

} // namespace

TunnelWizard::TunnelWizard(vault::AppData &data, QString language, Sink sink, QWidget *parent)
    : QWidget(parent), _data(data), _language(std::move(language)), _sink(std::move(sink))
{
    setObjectName(QStringLiteral("tunnel-wizard"));
    setFixedWidth(kContentWidth);
    const TunnelTexts t(_language);
    QPointer<TunnelWizard> self(this);
    _skip = new kit::FlatButton(t.t("wizSkip"), [self] {
        if (self) self->finish(WizardSkipped{});
    });
    _skip->setObjectName(QStringLiteral("wiz-skip"));
    _back = new kit::FlatButton(t.t("cancel"), [self] {
        if (!self) return;
        if (self->_state.step == 0) {
            self->finish(std::nullopt);
            return;
        }
        --self->_state.step;
        self->rebuild();
    });
    _back->setObjectName(QStringLiteral("wiz-back"));
    _next = new kit::PrimaryButton(t.t("wizNext"), nullptr);
    _next->setObjectName(QStringLiteral("wiz-next"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(chips());
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setMaximumHeight(440);
    _body = new QWidget;
    _body->setAutoFillBackground(false);
    new QVBoxLayout(_body);
    _body->layout()->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(_body);
    // The scroll area fills its content by default, over the card's own colour.
    _body->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    rebuild();
}

std::vector<QWidget *> TunnelWizard::actions() const { return {_skip, _back, _next}; }

QWidget *TunnelWizard::chips()
{
    const TunnelTexts t(_language);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("wiz-steps"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    const char *keys[] = {"wizStepKind", "wizStepServer", "wizStepPorts"};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) line->addWidget(chipLine());
        auto *chip = new StepChip(QString::number(i + 1) + QStringLiteral("  ") + t.t(keys[i]), i == _state.step,
                                  i <= _state.step);
        chip->setObjectName(QStringLiteral("wiz-step-") + QString::number(i));
        line->addWidget(chip);
    }
    line->addStretch(1);
    return row;
}

void TunnelWizard::rebuild()
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    if (QLayoutItem *old = column->takeAt(0)) {
        old->widget()->hide();
        old->widget()->deleteLater();
        delete old;
    }
    column->insertWidget(0, chips());
    auto *body = static_cast<QVBoxLayout *>(_body->layout());
    while (QLayoutItem *item = body->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    _route = nullptr;
    body->addWidget(_state.step == 0 ? kindStep() : _state.step == 1 ? serverStep() : portsStep());
    body->addStretch(1);
    refreshButtons();
}

QWidget *TunnelWizard::kindStep()
{
    const TunnelTexts t(_language);
    QPointer<TunnelWizard> self(this);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const std::pair<vault::ForwardKind, const char *> kinds[] = {{vault::ForwardKind::local, "local"},
                                                                 {vault::ForwardKind::remote, "remote"},
                                                                 {vault::ForwardKind::dynamic, "dynamic"}};
    // The cards stay while the choice moves between them, so that the change fades.
    auto cards = std::make_shared<std::vector<std::pair<ChoiceSurface *, RadioMark *>>>();
    for (const auto &[kind, name] : kinds) {
        const bool chosen = _state.rule.kind == kind;
        const size_t index = cards->size();
        auto *card = new ChoiceSurface(chosen, 10, [self, kind, cards, index] {
            if (!self) return;
            self->_state.chooseKind(kind);
            for (size_t i = 0; i < cards->size(); ++i) {
                (*cards)[i].first->setChosen(i == index);
                (*cards)[i].second->setOn(i == index);
            }
            self->refreshButtons();
        });
        card->setObjectName(QStringLiteral("wiz-kind-") + QLatin1String(name));
        auto *line = new QHBoxLayout(card);
        line->setContentsMargins(14, 12, 14, 12);
        line->setSpacing(12);
        auto *mark = new RadioMark(chosen);
        cards->emplace_back(card, mark);
        line->addWidget(mark, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        const TunnelKindWords words = tunnelKindWords(t, kind);
        texts->addWidget(paragraph(words.title, T::font(13.5, 600), &T::text));
        texts->addWidget(paragraph(words.text, T::font(12.5), &T::textMuted));
        QFont italic = T::font(12);
        italic.setItalic(true);
        texts->addWidget(paragraph(words.example, italic, &T::textFaint));
        line->addLayout(texts, 1);
        column->addWidget(card);
    }
    return box;
}

QWidget *TunnelWizard::serverStep()
{
    const TunnelTexts t(_language);
    QPointer<TunnelWizard> self(this);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(paragraph(t.t("wizServerText"), T::font(12.5), &T::textMuted));

    auto *list = new QScrollArea;
    list->setObjectName(QStringLiteral("wiz-hosts"));
    list->setFrameShape(QFrame::NoFrame);
    list->setWidgetResizable(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    list->viewport()->setAutoFillBackground(false);
    list->setMaximumHeight(220);
    auto *rows = new QWidget;
    rows->setAutoFillBackground(false);
    auto *rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(2);
    const auto hosts = wizardHosts(_data);
    if (hosts.empty()) {
        auto *none = new kit::KitLabel(t.t("chooseServer"), T::font(12.5), &T::textFaint);
        none->setObjectName(QStringLiteral("wiz-no-hosts"));
        none->setAlignment(Qt::AlignCenter);
        none->setMinimumHeight(64);
        rowColumn->addWidget(none);
    }
    auto hostRows = std::make_shared<std::vector<ChoiceSurface *>>();
    for (const auto &host : hosts) {
        const bool chosen = _state.rule.hostId == host->id;
        const QString id = host->id;
        const size_t index = hostRows->size();
        // The rows stay (and the name field keeps its text and focus) while the choice moves.
        auto *row = new ChoiceSurface(chosen, 6, [self, id, hostRows, index] {
            if (!self) return;
            self->_state.rule.hostId = id;
            for (size_t i = 0; i < hostRows->size(); ++i) (*hostRows)[i]->setChosen(i == index);
            self->refreshButtons();
        });
        hostRows->push_back(row);
        row->setObjectName(QStringLiteral("wiz-host-") + host->id);
        row->setFixedHeight(32);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(10, 0, 10, 0);
        line->setSpacing(10);
        const auto colour = kit::widgets::environmentColour(kit::widgets::environmentOf(_data, host.get()));
        line->addWidget(new kit::AnyIcon(kit::QvGlyph::server, 15, colour ? *colour : T::textMuted()));
        line->addWidget(new kit::ElidedText(core::shownFromServer(host->title(_language)), T::font(13, 500), &T::text),
                        1);
        line->addWidget(new kit::ElidedText(core::shownFromServer(host->address), T::monoFont(12), &T::textMuted), 1);
        rowColumn->addWidget(row);
    }
    rowColumn->addStretch(1);
    list->setWidget(rows);
    rows->setAutoFillBackground(false);
    list->setMinimumHeight(std::min(220, std::max(64, int(hosts.size()) * 34)));
    column->addWidget(list);

    kit::Field::Options nameOptions;
    nameOptions.label = t.t("name");
    nameOptions.hint = t.t("wizNameHint");
    nameOptions.value = _state.rule.label;
    auto *name = new kit::Field(nameOptions);
    name->setObjectName(QStringLiteral("wiz-name"));
    connect(name, &kit::Field::changed, this, [this](const QString &text) { _state.rule.label = text; });
    column->addWidget(name);
    return box;
}

QWidget *TunnelWizard::portsStep()
{
    const TunnelTexts t(_language);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const bool remote = _state.rule.kind == vault::ForwardKind::remote;
    const bool dynamic = _state.rule.kind == vault::ForwardKind::dynamic;
    const char *explain = remote ? "wizPortsRemote" : dynamic ? "wizPortsDynamic" : "wizPortsLocal";
    column->addWidget(paragraph(t.t(explain), T::font(12.5), &T::textMuted));

    auto *fields = new QWidget;
    auto *line = new QHBoxLayout(fields);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto port = [this](const QString &label, const QString &key, int value, std::function<void(int)> set) {
        kit::Field::Options options;
        options.label = label;
        options.value = wizardPortText(value);
        options.monospace = true;
        auto *field = new kit::Field(options);
        field->setObjectName(key);
        // 110 wide, or as wide as its label ("Port on this computer" is longer than a port).
        const int labelWidth = QFontMetrics(T::font(12.5, 500)).horizontalAdvance(label) + 12;
        field->setFixedWidth(std::max(110, labelWidth));
        connect(field, &kit::Field::changed, this, [this, set](const QString &text) {
            set(portFrom(text));
            refreshButtons();
        });
        return field;
    };
    line->addWidget(port(t.t(remote ? "wizServerPort" : "wizMacPort"), QStringLiteral("wiz-bind-port"),
                         _state.rule.bindPort, [this](int p) { _state.rule.bindPort = p; }));
    if (!dynamic) {
        kit::Field::Options destOptions;
        destOptions.label = t.t(remote ? "wizMacTarget" : "wizServerTarget");
        destOptions.value = _state.rule.destAddress;
        destOptions.monospace = true;
        auto *dest = new kit::Field(destOptions);
        dest->setObjectName(QStringLiteral("wiz-dest"));
        connect(dest, &kit::Field::changed, this, [this](const QString &text) {
            _state.rule.destAddress = text;
            refreshButtons();
        });
        line->addWidget(dest, 1);
        line->addWidget(port(t.t("port"), QStringLiteral("wiz-dest-port"), _state.rule.destPort,
                             [this](int p) { _state.rule.destPort = p; }));
    } else {
        line->addStretch(1);
    }
    column->addWidget(fields);

    auto *routeBox = new QWidget;
    routeBox->setObjectName(QStringLiteral("wiz-route"));
    routeBox->setAttribute(Qt::WA_StyledBackground);
    auto *routeLine = new QHBoxLayout(routeBox);
    routeLine->setContentsMargins(12, 10, 12, 10);
    routeLine->setSpacing(10);
    routeLine->addWidget(new kit::AnyIcon(kSwap, 15, kit::ColourRole(&T::amber)));
    auto *route = new kit::ElidedText(_state.route(_data, _language), T::monoFont(12.5), &T::text);
    route->setObjectName(QStringLiteral("wiz-route-text"));
    routeLine->addWidget(route, 1);
    _route = route;
    routeBox->setStyleSheet(QStringLiteral("#wiz-route { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                .arg(T::field().name(QColor::HexArgb), T::line().name(QColor::HexArgb)));
    column->addWidget(routeBox);

    auto *start = new QCheckBox(t.t("wizStartNow"));
    start->setObjectName(QStringLiteral("wiz-start"));
    start->setFont(T::font(13));
    start->setChecked(_state.startNow);
    connect(start, &QCheckBox::toggled, this, [this](bool on) { _state.startNow = on; });
    column->addWidget(start);
    return box;
}

void TunnelWizard::refreshButtons()
{
    const TunnelTexts t(_language);
    QPointer<TunnelWizard> self(this);
    _back->setLabel(t.t(_state.step == 0 ? "cancel" : "back"), std::nullopt, 13, 500);
    _next->setLabel(t.t(_state.step == 2 ? "wizCreate" : "wizNext"), std::nullopt, 13, 600);
    if (_state.ready(_data))
        _next->setOnPressed([self] {
            if (self) self->advance();
        });
    else _next->setOnPressed(nullptr);
    if (_route) static_cast<kit::ElidedText *>(_route)->setText(_state.route(_data, _language));
}

void TunnelWizard::advance()
{
    if (!_state.ready(_data)) return;
    if (_state.step < 2) {
        ++_state.step;
        rebuild();
        return;
    }
    _state.nameIfUnnamed(TunnelTexts(_language));
    auto rule = std::make_shared<vault::PortRule>(_state.rule);
    // The rule belongs to the vault of its host.
    if (const auto host = _data.host(rule->hostId)) rule->vaultId = host->vaultId;
    _data.add(rule);
    finish(WizardMade{rule, _state.startNow});
}

void TunnelWizard::finish(std::optional<WizardResult> result)
{
    _result = std::move(result);
    if (_sink) *_sink = _result;
    // The opener reads the result from here; the value only tells a close from a dismissal.
    kit::closeDialogWith(this, _result ? QVariant(true) : QVariant());
}

QCoro::Task<std::optional<WizardResult>> showTunnelWizard(QWidget *opener, vault::AppData &data, QString language)
{
    const TunnelTexts t(language);
    auto sink = std::make_shared<std::optional<WizardResult>>();
    auto *wizard = new TunnelWizard(data, language, sink);
    auto *card = new kit::DialogCard(t.t("newTunnel"), wizard, wizard->actions());
    card->setObjectName(QStringLiteral("tunnel-wizard-card"));
    auto opening = kit::openDialog(opener, card);
    const std::optional<QVariant> answer = co_await std::move(opening);
    if (!answer || !answer->isValid()) co_return std::nullopt;
    co_return *sink;
}

} // namespace tunnels
