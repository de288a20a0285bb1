#include "app/workspace/PaneNotices.h"
#include "app/workspace/PaneIcons.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/sessions/KeptSessions.h"
#include "app/sessions/PaneViews.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TmuxTabs.h"
#include "app/sessions/service/SessionAlerts.h"
#include "app/sessions/service/TmuxService.h"
#include "app/workspace/PaneGrid.h"
#include "app/workspace/PaneTexts.h"
#include "terminal/session/TerminalSession.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace workspace {

namespace {

constexpr int maxWidth = 440;

QFont noticeFont() { return kit::T::font(12.5); }

// The text of a card cut to `lines` lines at `width`, the last one with an ellipsis.
QStringList linesOf(const QString &text, int width, int lines)
{
    QStringList out;
    QTextLayout layout(text, noticeFont());
    layout.beginLayout();
    int consumed = 0;
    while (out.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        out << text.mid(line.textStart(), line.textLength()).trimmed();
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (consumed < text.size() && !out.isEmpty()) {
        const QFontMetrics m(noticeFont());
        out.back() = m.elidedText(out.back() + QStringLiteral(" ") + text.mid(consumed), Qt::ElideRight, width);
    }
    return out;
}

// The cards about keeping the session in tmux on the server: the install offer or tmux ready,
// the user's own tmux, keeping under way, a failed keep and what stayed in the tab beside.
std::vector<QWidget *> keepCards(NoticeServices services, app::TerminalPane &pane)
{
    std::vector<QWidget *> cards;
    app::SessionTabs &c = services;
    app::KeptSessions &keepers = services;
    app::SessionAlerts &alerts = keepers.alerts();
    app::TmuxService &tmux = keepers.tmux();
    terminal::TerminalSession &session = pane.session();
    const vault::Host *host = pane.host().get();
    const bool ask = alerts.askOn(session).has_value();
    const bool kept = tmux.keeping(&session) || pane.hasTmuxLink;
    const auto &texts = alerts.texts();
    const PaneTexts t(c.language());
    const app::Guarded<app::SessionTabs> controller(c);
    app::KeptSessions *keeping = &keepers;
    app::TerminalPane *p = &pane;
    // Every action looks the pane up again: it may have gone since the card was made.
    const auto live = [controller, keeping,
                       p](const std::function<void(app::KeptSessions &, app::TerminalTab &)> &run) {
        return [controller, keeping, p, run] {
            if (!controller) return;
            if (app::TerminalTab *tab = tabHolding(*controller, p); tab && !p->disposed()) run(*keeping, *tab);
        };
    };
    // The question of an AI coding tool about keeping its session, unless the pane is kept already.
    if (const std::optional<app::AgentAsk> question = alerts.askOn(session); question && !tmux.keeping(&session)) {
        const auto keep = live([](app::KeptSessions &c, app::TerminalTab &tab) {
            c.alerts().closeKeepFailed(tab.pane().session());
            c.tmuxTabs().keepInPlace(&tab);
        });
        NoticeButton plain{texts.t(QStringLiteral("startPlain")), QStringLiteral("agent-start-plain"),
                           [controller, keeping, p] {
                               if (controller && tabHolding(*controller, p) && !p->disposed())
                                   keeping->alerts().startPlain(p->session());
                           }};
        const QHash<QString, QString> tool{{QStringLiteral("tool"), question->tool}};
        const bool can = alerts.installCommand(host).has_value();
        if (alerts.keepFailedOn(session)) {
            cards.push_back(new PaneQuestion(
                QStringLiteral("keep-failed"), texts.t(QStringLiteral("keepFailed")), {}, icons::info, &kit::T::warning,
                {plain, {texts.t(QStringLiteral("tryAgain")), QStringLiteral("keep-failed-retry"), keep, true}}));
        } else if (!alerts.waitsForTmux(session)) {
            NoticeButton kept{texts.t(QStringLiteral("startKept")), QStringLiteral("agent-start-kept"), keep, true};
            if (host && alerts.ready(host))
                cards.push_back(new PaneQuestion(QStringLiteral("tmux-ready"), texts.t(QStringLiteral("tmuxReady")),
                                                 texts.t(QStringLiteral("readyStartBody"), tool), icons::check,
                                                 &kit::T::good, {plain, kept}));
            else
                cards.push_back(new PaneQuestion(
                    QStringLiteral("agent-ask"), texts.t(QStringLiteral("agentAskTitle"), tool), {}, icons::anchor,
                    &kit::T::amber, {plain, kept},
                    NoticeButton{texts.t(QStringLiteral("askNoMore")), QStringLiteral("agent-ask-never"),
                                 [controller, keeping, p] {
                                     if (controller && tabHolding(*controller, p) && !p->disposed() && p->host())
                                         keeping->alerts().neverAsk(p->session(), *p->host());
                                 },
                                 false, true}));
        } else if (!alerts.installing(host)) {
            NoticeButton second = can
                ? NoticeButton{texts.t(QStringLiteral("installTmux")), QStringLiteral("tmux-install"),
                               [controller, keeping, p] {
                                   if (controller && tabHolding(*controller, p) && !p->disposed() && p->host())
                                       keeping->alerts().installTmux(p->session(), *p->host());
                               },
                               true}
                : NoticeButton{texts.t(QStringLiteral("tryAgain")), QStringLiteral("tmux-retry"), keep, true};
            cards.push_back(
                new PaneQuestion(can ? QStringLiteral("tmux-missing") : QStringLiteral("tmux-ask-admin"),
                                 texts.t(QStringLiteral("tmuxMissingTitle")),
                                 texts.t(can ? QStringLiteral("tmuxInstallBody") : QStringLiteral("tmuxAskAdmin")),
                                 icons::noLink, &kit::T::warning, {plain, second}));
        }
    }
    if (host && alerts.offerInstall(session, host) && !ask) {
        const bool can = alerts.installCommand(host).has_value();
        std::vector<NoticeButton> buttons;
        if (can)
            buttons.push_back({texts.t(QStringLiteral("installTmux")), QStringLiteral("tmux-install"),
                               [controller, keeping, p] {
                                   if (!controller || !tabHolding(*controller, p) || p->disposed() || !p->host())
                                       return;
                                   keeping->alerts().installTmux(p->session(), *p->host());
                               },
                               true});
        else
            buttons.push_back(
                {texts.t(QStringLiteral("tryAgain")), QStringLiteral("tmux-retry"),
                 live([](app::KeptSessions &c, app::TerminalTab &tab) { c.tmuxTabs().keepInPlace(&tab); }), true});
        buttons.push_back({texts.t(QStringLiteral("notNow")), QStringLiteral("tmux-not-now"), [controller, keeping, p] {
                               if (!controller || !tabHolding(*controller, p) || p->disposed() || !p->host()) return;
                               keeping->alerts().notNow(p->session(), *p->host());
                           }});
        const QString text = can ? texts.t(QStringLiteral("tmuxNeeded"))
                                 : texts.t(QStringLiteral("tmuxMissingTitle")) + QStringLiteral(". ") +
                texts.t(QStringLiteral("tmuxAskAdmin"));
        cards.push_back(new PaneNotice(QStringLiteral("tmux-needed"), text, PaneNotice::Lead::icon, icons::anchor,
                                       &kit::T::textMuted, std::move(buttons), 3));
    } else if (host && alerts.ready(host) && !kept && !ask) {
        cards.push_back(new PaneNotice(QStringLiteral("tmux-ready"), texts.t(QStringLiteral("tmuxReady")),
                                       PaneNotice::Lead::icon, icons::check, &kit::T::good,
                                       {{t.t(QStringLiteral("close")), QStringLiteral("tmux-ready-close"),
                                         [controller, keeping, p] {
                                             if (controller && tabHolding(*controller, p) && p->host())
                                                 keeping->alerts().closeReady(*p->host());
                                         }}},
                                       3));
    }
    if (alerts.offerOwnTmux(session, host))
        cards.push_back(
            new PaneNotice(QStringLiteral("own-tmux"), texts.t(QStringLiteral("ownTmux")), PaneNotice::Lead::icon,
                           icons::anchor, &kit::T::textMuted,
                           {{t.t(QStringLiteral("close")), QStringLiteral("own-tmux-close"), [controller, keeping, p] {
                                 if (controller && tabHolding(*controller, p) && !p->disposed())
                                     keeping->alerts().closeOwnTmux(p->session());
                             }}}));
    if (tmux.keeping(&session))
        cards.push_back(new PaneNotice(QStringLiteral("keep-moving"), texts.t(QStringLiteral("keeping")),
                                       PaneNotice::Lead::spinner, 0, &kit::T::textMuted, {}));
    if (alerts.keepFailedOn(session) && !ask) {
        const auto closeFailed = [controller, keeping, p] {
            if (controller && tabHolding(*controller, p) && !p->disposed())
                keeping->alerts().closeKeepFailed(p->session());
        };
        cards.push_back(
            new PaneNotice(QStringLiteral("keep-failed"), texts.t(QStringLiteral("keepFailed")), PaneNotice::Lead::icon,
                           icons::info, &kit::T::textMuted,
                           {{texts.t(QStringLiteral("tryAgain")), QStringLiteral("keep-failed-retry"),
                             live([](app::KeptSessions &c, app::TerminalTab &tab) {
                                 c.alerts().closeKeepFailed(tab.pane().session());
                                 c.tmuxTabs().keepInPlace(&tab);
                             }),
                             true},
                            {t.t(QStringLiteral("close")), QStringLiteral("keep-failed-close"), closeFailed}}));
    }
    if (app::TerminalTab *tab = tabHolding(c, &pane); tab && kept)
        if (app::TmuxTab *tmuxTab = keepers.tmuxTabs().tmuxTabOf(tab); tmuxTab && alerts.keptNowOn(tmuxTab))
            cards.push_back(new PaneNotice(
                QStringLiteral("keep-done"),
                texts.t(QStringLiteral("keptNowTitle")) + QStringLiteral(". ") + texts.t(QStringLiteral("keptNowBody")),
                PaneNotice::Lead::icon, icons::anchor, &kit::T::good,
                {{t.t(QStringLiteral("close")), QStringLiteral("keep-done-close"), [controller, keeping, p] {
                      if (!controller) return;
                      if (app::TerminalTab *tab = tabHolding(*controller, p))
                          if (app::TmuxTab *tmuxTab = keeping->tmuxTabs().tmuxTabOf(tab))
                              keeping->alerts().closeKeptNow(tmuxTab);
                  }}}));
    if (alerts.keptBesideOn(session))
        cards.push_back(new PaneNotice(
            QStringLiteral("kept-beside"), texts.t(QStringLiteral("keptBeside")), PaneNotice::Lead::icon, icons::anchor,
            &kit::T::textMuted,
            {{t.t(QStringLiteral("close")), QStringLiteral("kept-beside-close"), [controller, keeping, p] {
                  if (controller && tabHolding(*controller, p) && !p->disposed())
                      keeping->alerts().closeKeptBeside(p->session());
              }}}));
    return cards;
}

} // namespace

std::chrono::milliseconds &PaneNotices::passingTime()
{
    static std::chrono::milliseconds time{5000};
    return time;
}

namespace {
kit::ExtensionPoint<KeepingCards> keepingCardsPoint("workspace::keepingCards", kit::FilledIn::everyShell,
                                                    "the notices build the keeping cards themselves");
} // namespace

kit::ExtensionPoint<KeepingCards> &keepingCards() { return keepingCardsPoint; }

PaneNotice::PaneNotice(const QString &key, const QString &text, Lead lead, char32_t icon, kit::ColourRole colour,
                       std::vector<NoticeButton> buttons, int maxLines, QWidget *parent)
    : QWidget(parent), _text(text), _lead(lead), _icon(icon), _colour(std::move(colour)), _maxLines(maxLines)
{
    setObjectName(key);
    setAccessibleName(text);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12 + 15 + 8, 5, buttons.empty() ? 12 : 5, 5);
    row->setSpacing(4);
    row->addStretch(1);
    for (NoticeButton &button : buttons) {
        kit::FlatButton::Options options;
        options.height = 24;
        if (button.accent) options.foreground = &kit::T::amber;
        else if (button.muted) options.foreground = &kit::T::textMuted;
        auto *made = new kit::FlatButton(button.label, std::move(button.action), options);
        made->setObjectName(button.key);
        row->addWidget(made);
        _buttonsWidth += made->sizeHint().width() + 4;
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize PaneNotice::sizeHint() const
{
    const QFontMetrics m(noticeFont());
    const int textWidth = std::min(m.horizontalAdvance(_text) + 2, maxWidth - 12 - 15 - 8 - 12 - _buttonsWidth);
    const int lines = int(linesOf(_text, std::max(40, textWidth), _maxLines).size());
    const int h = std::max(34, 10 + int(std::ceil(lines * m.height() * 1.3)));
    return {std::min(maxWidth, 12 + 15 + 8 + textWidth + (_buttonsWidth ? 5 + _buttonsWidth : 12)), h};
}

void PaneNotice::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(kit::T::line(), 1));
    p.setBrush(kit::T::raised());
    p.drawRoundedRect(card, 10, 10);
    const QRectF lead(12, height() / 2.0 - 7.5, 15, 15);
    if (_lead == Lead::dot) {
        p.setPen(Qt::NoPen);
        p.setBrush(_colour());
        p.drawEllipse(lead.center(), 4, 4);
    } else if (_lead == Lead::icon) {
        kit::AnyIcon::paint(p, _icon, lead, _colour());
    } else {
        p.setPen(QPen(kit::T::textMuted(), 1.6));
        p.drawArc(lead.adjusted(1, 1, -1, -1), 90 * 16, 270 * 16);
    }
    const QFontMetrics m(noticeFont());
    const int textLeft = 12 + 15 + 8;
    const int textWidth = std::max(40, width() - textLeft - (_buttonsWidth ? 5 + _buttonsWidth : 12));
    const QStringList lines = linesOf(_text, textWidth, _maxLines);
    const double lineHeight = m.height() * 1.3;
    double y = height() / 2.0 - lines.size() * lineHeight / 2;
    p.setFont(noticeFont());
    p.setPen(kit::T::text());
    for (const QString &line : lines) {
        p.drawText(QRectF(textLeft, y, textWidth, lineHeight), Qt::AlignVCenter | Qt::AlignLeft, line);
        y += lineHeight;
    }
}

namespace {

kit::FlatButton *noticeButton(NoticeButton button)
{
    kit::FlatButton::Options options;
    options.height = 24;
    if (button.accent) options.foreground = &kit::T::amber;
    else if (button.muted) options.foreground = &kit::T::textMuted;
    auto *made = new kit::FlatButton(button.label, std::move(button.action), options);
    made->setObjectName(button.key);
    return made;
}

} // namespace

PaneQuestion::PaneQuestion(const QString &key, const QString &title, const QString &body, char32_t icon,
                           kit::ColourRole colour, std::vector<NoticeButton> buttons,
                           std::optional<NoticeButton> leading, QWidget *parent)
    : QWidget(parent), _title(title), _body(body), _icon(icon), _colour(std::move(colour))
{
    setObjectName(key);
    setAccessibleName(text());
    setMaximumWidth(maxWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12 + 15 + 8, 10, 8, 8);
    column->setSpacing(2);
    auto *titleLabel = new QLabel(title);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    titleLabel->setFont(kit::T::font(12.5, 600));
    kit::followTokens(titleLabel, {{QPalette::WindowText, &kit::T::text}});
    column->addWidget(titleLabel);
    if (!body.isEmpty()) {
        auto *bodyLabel = new QLabel(body);
        bodyLabel->setTextFormat(Qt::PlainText);
        bodyLabel->setWordWrap(true);
        bodyLabel->setFont(kit::T::font(12));
        kit::followTokens(bodyLabel, {{QPalette::WindowText, &kit::T::textMuted}});
        column->addWidget(bodyLabel);
    }
    column->addSpacing(6);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(-12 - 15 - 8 + 4, 0, 0, 0);
    row->setSpacing(4);
    if (leading) row->addWidget(noticeButton(std::move(*leading)));
    row->addStretch(1);
    for (NoticeButton &button : buttons) row->addWidget(noticeButton(std::move(button)));
    column->addLayout(row);
}

void PaneQuestion::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kit::T::line(), 1));
    p.setBrush(kit::T::raised());
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    kit::AnyIcon::paint(p, _icon, QRectF(12, 11, 15, 15), _colour());
}

PaneNotices::PaneNotices(NoticeServices services, app::TerminalPane &pane, QWidget *parent)
    : QWidget(parent), _services(services), _tabs(services), _pane(&pane)
{
    setObjectName(QStringLiteral("pane-notices"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(6);
    _column->setAlignment(Qt::AlignRight | Qt::AlignTop);
    connect(&pane.session(), &terminal::TerminalSession::agentStateChanged, this, &PaneNotices::refresh);
    connect(&services.get<app::KeptSessions>().alerts(), &app::SessionAlerts::changed, this, &PaneNotices::refresh);
    refresh();
}

QStringList PaneNotices::keys() const
{
    QStringList out;
    for (int i = 0; i < _column->count(); ++i)
        if (QWidget *w = _column->itemAt(i)->widget()) out << w->objectName();
    return out;
}

PaneNotice *PaneNotices::card(const QString &key) const
{
    for (int i = 0; i < _column->count(); ++i)
        if (auto *card = qobject_cast<PaneNotice *>(_column->itemAt(i)->widget()); card && card->objectName() == key)
            return card;
    return nullptr;
}

QSize PaneNotices::sizeHint() const
{
    int w = 0, h = 0;
    for (int i = 0; i < _column->count(); ++i)
        if (QWidget *card = _column->itemAt(i)->widget()) {
            const QSize s = card->sizeHint();
            w = std::max(w, s.width());
            h += s.height() + (h ? 6 : 0);
        }
    return {w, h};
}

void PaneNotices::reconnectedGone()
{
    if (!_tabs || !tabHolding(*_tabs, _pane) || !_pane->reconnected) return;
    _pane->reconnected = false;
    _tabs->refresh();
}

void PaneNotices::refresh()
{
    if (!_tabs || !tabHolding(*_tabs, _pane) || _pane->disposed()) return;
    app::SessionTabs &c = *_tabs;
    terminal::TerminalSession &session = _pane->session();
    const PaneTexts t(c.language());
    // Built again only when what the cards say changes.
    const std::optional<int> silent = session.moshSilentSeconds();
    std::vector<QWidget *> keep = keepCards(_services, *_pane);
    if (auto *lent = keepingCards().get())
        for (QWidget *card : lent->cards(_services, *_pane)) keep.push_back(card);
    QString shape = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                        .arg(session.recording())
                        .arg(session.recordingFailed())
                        .arg(session.recordingFull())
                        .arg(session.recordingIdle())
                        .arg(silent.value_or(-1))
                        .arg(_pane->reconnected)
                        .arg(_pane->hasTmuxLink)
                        .arg(c.language());
    for (QWidget *card : keep) shape += QLatin1Char('|') + card->objectName() + card->accessibleName();
    if (shape == _shape) {
        qDeleteAll(keep);
        return;
    }
    _shape = shape;
    while (QLayoutItem *item = _column->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const app::Guarded<app::SessionTabs> controller = _tabs;
    app::TerminalPane *pane = _pane;
    const auto add = [this](QWidget *card) { _column->addWidget(card, 0, Qt::AlignRight); };
    if (session.recording()) {
        add(new PaneNotice(QStringLiteral("recording-indicator"), t.t(QStringLiteral("recording")),
                           PaneNotice::Lead::dot, 0, &kit::T::danger,
                           {{t.t(QStringLiteral("stop")), QStringLiteral("recording-stop"), [controller, pane] {
                                 if (!controller || !tabHolding(*controller, pane) || pane->disposed()) return;
                                 // Unfilled, the session stops writing at once.
                                 if (auto *recording = app::paneRecording().get())
                                     recording->record(*controller, *pane, false);
                                 else pane->session().setRecording(false);
                             }}}));
    } else if (session.recordingFailed() || session.recordingFull() || session.recordingIdle()) {
        const bool idle = session.recordingIdle();
        const QString text = idle     ? t.t(QStringLiteral("recordingIdle"))
            : session.recordingFull() ? t.t(QStringLiteral("recordingFull"))
                                      : t.t(QStringLiteral("recordingFailed"));
        add(new PaneNotice(QStringLiteral("recording-notice"), text, PaneNotice::Lead::icon, icons::info,
                           idle ? &kit::T::textMuted : &kit::T::danger,
                           {{t.t(QStringLiteral("close")), QStringLiteral("recording-close"), [controller, pane] {
                                 if (controller && tabHolding(*controller, pane) && !pane->disposed())
                                     pane->session().setRecording(false);
                             }}}));
    }
    if (silent)
        add(new PaneNotice(QStringLiteral("mosh-silent"),
                           t.t(QStringLiteral("moshSilent"), {{QStringLiteral("n"), QString::number(*silent)}}),
                           PaneNotice::Lead::icon, icons::noLink, &kit::T::warning, {}));
    for (QWidget *card : keep) add(card);
    if (_pane->reconnected) {
        QPointer<PaneNotices> self(this);
        auto *note = new PaneNotice(
            QStringLiteral("reconnected-note"),
            t.t(_pane->hasTmuxLink ? QStringLiteral("keptBack") : QStringLiteral("reconnectedNew")),
            PaneNotice::Lead::icon, icons::refresh, &kit::T::textMuted,
            {{t.t(QStringLiteral("close")), QStringLiteral("reconnected-close"), [self] {
                  if (self) self->reconnectedGone();
              }}});
        add(note);
        // The note passes by itself: it fades in, stays 5 s, fades out and goes. A note closed
        // before its time (or followed by a newer one) is left alone by the old timers.
        if (!_passingTimerStarted) {
            _passingTimerStarted = true;
            const int round = ++_passingRound;
            auto *fade = new QGraphicsOpacityEffect(note);
            fade->setOpacity(0);
            note->setGraphicsEffect(fade);
            auto *appear = new QPropertyAnimation(fade, "opacity", note);
            appear->setDuration(int(kit::Motion::of(std::chrono::milliseconds(240)).count()));
            appear->setEasingCurve(kit::Motion::easing());
            appear->setEndValue(1.0);
            appear->start(QAbstractAnimation::DeleteWhenStopped);
            QTimer::singleShot(passingTime(), this, [self, round] {
                if (!self || self->_passingRound != round || !self->card(QStringLiteral("reconnected-note"))) return;
                PaneNotice *shown = self->card(QStringLiteral("reconnected-note"));
                auto *effect = qobject_cast<QGraphicsOpacityEffect *>(shown->graphicsEffect());
                if (!effect) {
                    effect = new QGraphicsOpacityEffect(shown);
                    shown->setGraphicsEffect(effect);
                }
                auto *leave = new QPropertyAnimation(effect, "opacity", shown);
                leave->setDuration(int(kit::Motion::of(std::chrono::milliseconds(150)).count()));
                leave->setEasingCurve(kit::Motion::exit());
                leave->setEndValue(0.0);
                leave->start(QAbstractAnimation::DeleteWhenStopped);
                QTimer::singleShot(leaveMs, self, [self, round] {
                    if (self && self->_passingRound == round) self->reconnectedGone();
                });
            });
        }
    } else {
        _passingTimerStarted = false;
    }
    adjustSize();
    setVisible(_column->count() > 0);
    if (parentWidget()) QMetaObject::invokeMethod(parentWidget(), "update");
}

} // namespace workspace
