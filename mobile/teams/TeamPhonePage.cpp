#include "mobile/teams/TeamPhonePage.h"

#include "app/kit/ReadAsButton.h"
#include "app/kit/TypingPlace.h"
#include "app/sessions/OpenVault.h"
#include "app/teams/views/FingerprintGrid.h"
#include "app/teams/views/TeamIcons.h"
#include "data/account/UntrustedName.h"
#include "data/teams/TeamService.h"
#include "data/teams/TeamShared.h"
#include "data/teams/TeamTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace teams {

namespace {

using mobile::Ws;

QString fromStd(const std::string &text) { return QString::fromStdString(text); }

mobile::TextBlock *line(const QString &text, const mobile::RoleColor &colour, int lines = 1, int weight = 0)
{
    return new mobile::TextBlock(text, Ws::body, colour, lines, weight);
}

QWidget *tile(const QString &key, QWidget *title, QWidget *subtitle, std::function<void()> onTap, bool chevron = false)
{
    mobile::Tile::Parts parts;
    parts.title = title;
    parts.subtitle = subtitle;
    parts.onTap = std::move(onTap);
    if (chevron) parts.trailing = new mobile::TileChevron;
    parts.key = key;
    auto *row = new mobile::Tile(parts);
    row->setObjectName(key);
    return row;
}

mobile::ActionRow *action(const QString &label, std::function<void()> onPressed, const QString &key,
                          bool destructive = false, bool centered = true, bool busy = false,
                          std::optional<kit::AnyIcon::Source> icon = std::nullopt)
{
    mobile::ActionRow::Options options;
    options.destructive = destructive;
    options.centered = centered;
    options.busy = busy;
    options.icon = std::move(icon);
    options.key = key;
    auto *row = new mobile::ActionRow(label, std::move(onPressed), options);
    row->setObjectName(key);
    return row;
}

// This account's fingerprint in the monospaced face with a copy button at its end.
QWidget *printRow(const QString &fingerprint, const QString &language)
{
    const TeamTexts t(language);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 10, 10, 10);
    // The fingerprint is read aloud in groups over a call: the wider line height keeps the groups
    // of one line apart from the next.
    static const mobile::TextStyle printStyle{13, 0, 0, 1.45, true};
    auto *print = new mobile::TextBlock(fingerprint, printStyle, Ws::label, 6);
    print->setObjectName(QStringLiteral("team-own-fingerprint"));
    layout->addWidget(print, 1);
    QPointer<QWidget> self(row);
    const QString copied = t.t("copied");
    auto *copy = new mobile::BarButton(kit::AnyIcon::Source(icon::copy), t.t("copy"), [self, fingerprint, copied] {
        QApplication::clipboard()->setText(fingerprint);
        mobile::Haptic::success();
        if (self) mobile::PhoneToast::show(self, mobile::ToastRequest{copied, {}, {}, {}, {}});
    });
    copy->setObjectName(QStringLiteral("team-copy-fingerprint"));
    layout->addWidget(copy);
    return row;
}

// What a row of the page shows; a row is made again only when this differs.
struct Shown {
    enum Kind {
        invitation,
        acceptInvitation,
        createName,
        create,
        cancelHandOver,
        acceptHandOver,
        declineHandOver,
        openAccountArea,
        fingerprint,
        fingerprintGrid,
        name,
        twoFactor,
        guideStep,
        guideEmpty,
        addServers,
        owner,
        member,
        invite,
        inviteOpen,
        vault,
        newVault,
        leave,
    };
    Kind kind = invitation;
    // What the row is of: an invitation's or a vault's id, a person's e-mail.
    QString ref;
    QString title;
    QString detail;
    bool warn = false;
    bool tappable = false;
    bool busy = false;
    bool on = false;
    // A guide row's four segments, as StepState values.
    QList<int> steps;
    bool operator==(const Shown &) const = default;
};

kit::RowsModel::Row rowOf(const QString &id, Shown shown) { return {id, QVariant::fromValue(std::move(shown))}; }

// One person's guide row: the e-mail, four segments by state, the progress and the sentence.
class PhoneGuideRow final : public QWidget {
public:
    PhoneGuideRow(const Shown &step, std::function<void()> onTap) : _onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("guide-") + step.ref);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 10, _onTap ? 30 : 16, 10);
        column->setSpacing(6);
        column->addWidget(line(step.ref, Ws::label));
        auto *bar = new QWidget;
        bar->setFixedHeight(4);
        auto *segments = new QHBoxLayout(bar);
        segments->setContentsMargins(0, 0, 0, 0);
        segments->setSpacing(4);
        for (int i = 0; i < int(step.steps.size()); ++i) {
            const auto state = StepState(step.steps[i]);
            auto *segment = new Segment(state);
            segment->setObjectName(QStringLiteral("guide-") + step.ref + QStringLiteral("-step-") +
                                   QString::number(i + 1) + QLatin1Char('-') + stepStateName(state));
            segments->addWidget(segment, 1);
        }
        column->addWidget(bar);
        auto *progress = new mobile::TextBlock(step.title, Ws::footnote, step.on ? Ws::success : Ws::accent, 1, 600);
        progress->setObjectName(QStringLiteral("guide-") + step.ref + QStringLiteral("-progress"));
        column->addWidget(progress);
        auto *sentence = new mobile::TextBlock(step.detail, Ws::footnote, Ws::secondary, 4);
        column->addWidget(sentence);
        if (_onTap) {
            setCursor(Qt::PointingHandCursor);
            // It opens the person's next step: a button to a screen reader, named by whom and where.
            kit::readAsButton(this);
            setAccessibleName(step.ref + QStringLiteral(", ") + step.title);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (_onTap) _onTap();
    }
    void paintEvent(QPaintEvent *) override
    {
        if (!_onTap) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(Ws::tertiary.resolve(this), 2);
        p.setPen(pen);
        const double x = width() - 18, y = height() / 2.0;
        p.drawLine(QPointF(x - 3, y - 5), QPointF(x + 2, y));
        p.drawLine(QPointF(x + 2, y), QPointF(x - 3, y + 5));
    }

private:
    class Segment final : public QWidget {
    public:
        explicit Segment(StepState state) : _state(state) { }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            const mobile::RoleColor &colour = _state == StepState::done ? Ws::success
                : _state == StepState::now                              ? Ws::accent
                                                                        : Ws::fill;
            p.setBrush(colour.resolve(this));
            p.drawRoundedRect(QRectF(rect()), 2, 2);
        }

    private:
        StepState _state;
    };

    std::function<void()> _onTap;
};

// A drag down from the top of the page's list by more than `reach`, let go, asks for a fresh
// overview. The rows take the presses, so the drag is watched wherever it starts in the list.
class PullToRefresh final : public QObject {
public:
    static constexpr int reach = 64;
    PullToRefresh(QScrollArea *scroll, std::function<void()> action)
        : QObject(scroll), _scroll(scroll), _action(std::move(action))
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        QWidget *viewport = _scroll->viewport();
        if (!widget || (widget != viewport && !viewport->isAncestorOf(widget))) return false;
        const int y = int(static_cast<QMouseEvent *>(event)->globalPosition().y());
        if (type == QEvent::MouseButtonPress) {
            _armed = false;
            _from.reset();
            if (_scroll->verticalScrollBar()->value() == 0) _from = y;
        } else if (type == QEvent::MouseMove) {
            if (_from && y - *_from > reach) _armed = true;
        } else {
            const bool fire = _armed;
            _armed = false;
            _from.reset();
            if (fire && _action) {
                const std::function<void()> action = _action;
                action();
            }
        }
        return false;
    }

private:
    QScrollArea *_scroll;
    std::function<void()> _action;
    std::optional<int> _from;
    bool _armed = false;
};

mobile::ModelSections::Part part(const QString &id, const QString &header, const QString &key = {},
                                 const QString &footer = {}, bool footerIsError = false)
{
    mobile::ModelSections::Part made;
    made.id = id;
    made.header = header;
    made.key = key;
    made.footer = footer;
    made.footerIsError = footerIsError;
    return made;
}

// The team's member or invitation of that e-mail as the service has it now, if any.
template<class Item>
std::optional<Item> byEmail(const TeamService &service, std::vector<Item> wire::TeamInfo::*list, const QString &email)
{
    if (!service.overview() || !service.overview()->team) return std::nullopt;
    for (const Item &item : (*service.overview()->team).*list)
        if (fromStd(item.email) == email) return item;
    return std::nullopt;
}

// A row of the fingerprint grid, 16 in from each side.
QWidget *gridRow(const QString &fingerprint, const QString &language)
{
    auto *grid = new QWidget;
    auto *gridLayout = new QVBoxLayout(grid);
    gridLayout->setContentsMargins(16, 4, 16, 12);
    gridLayout->addWidget(new FingerprintGrid(fingerprint, language, FingerprintGrid::Form::phone));
    return grid;
}

} // namespace

TeamPhonePage::TeamPhonePage(TeamService &service, app::OpenVault &vault, TeamPhoneHooks hooks, QWidget *parent)
    : QWidget(parent), _service(&service), _vault(vault), _hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("phone-team-page"));
    const TeamTexts t(language());
    auto *content = new QWidget;
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _sections = new mobile::ModelSections([this](const kit::RowsModel &rows, int at) { return row(rows, at); });
    _sections->setUpdate(
        [this](QWidget *widget, const kit::RowsModel &rows, int at) { return updateRow(widget, rows, at); });
    _column->addWidget(_sections);
    _column->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new mobile::LargePage(t.t("title"), {content}, mobile::LargePage::Options{});
    layout->addWidget(page);
    QPointer<TeamService> watched(&service);
    new PullToRefresh(page->scrollArea(), [watched] {
        if (watched && watched->linked()) watched->refresh();
    });
    connect(&service, &TeamService::changed, this, &TeamPhonePage::followSoon);
    connect(&vault.sync(), &vault::SyncService::changed, this, &TeamPhonePage::followSoon);
    connect(&vault.data(), &vault::AppData::updated, this, &TeamPhonePage::followSoon);
    follow();
    service.refresh();
}

TeamPhonePage::~TeamPhonePage() = default;

QString TeamPhonePage::language() const { return _vault.language(); }

void TeamPhonePage::followSoon()
{
    if (_queued) return;
    _queued = true;
    QTimer::singleShot(0, this, [this] {
        _queued = false;
        follow();
    });
}

void TeamPhonePage::follow()
{
    if (!_service) return;
    // A row made again (its value changed) hands the keyboard on as it goes: the row of the same
    // key takes it back, where it was.
    const kit::TypingPlace typing = kit::TypingPlace::in(this);
    const QPointer<QWidget> focus = QApplication::focusWidget();
    const TeamTexts t(language());
    std::vector<mobile::ModelSections::Part> parts;
    QString state;
    const auto &overview = _service->overview();
    if (!_service->linked()) state = QStringLiteral("account");
    else if (!overview && _service->lastError())
        state = QStringLiteral("failed:") + errorText(language(), *_service->lastError());
    else if (!overview) state = QStringLiteral("loading");
    else parts = overview->team ? inTeam(*overview) : noTeam(*overview);
    showState(state);
    _sections->setSections(std::move(parts));
    _sections->setVisible(state.isEmpty());
    if (!typing.key.isEmpty() && QApplication::focusWidget() != focus) typing.retake({this});
}

void TeamPhonePage::showState(const QString &state)
{
    if (state == _state) return;
    _state = state;
    if (_stateView) {
        _column->removeWidget(_stateView);
        _stateView->hide();
        _stateView->deleteLater();
        _stateView = nullptr;
    }
    if (state.isEmpty()) return;
    const TeamTexts t(language());
    QPointer<TeamPhonePage> self(this);
    QWidget *view = nullptr;
    if (state == QLatin1String("account")) {
        view = new mobile::EmptyView(
            kit::AnyIcon::Source(kit::QvGlyph::team), t.t("needsAccountTitle"), t.t("needsAccountText"),
            t.t("accountAndSync"),
            [self] {
                if (self && self->_hooks.openAccount) self->_hooks.openAccount(self);
            },
            QStringLiteral("team-to-account"));
        view->setObjectName(QStringLiteral("team-needs-account"));
    } else if (state == QLatin1String("loading")) {
        view = new mobile::ProgressLine;
        view->setObjectName(QStringLiteral("team-loading"));
    } else {
        view = new mobile::EmptyView(kit::AnyIcon::Source(icon::warning), t.t("syncFailed"),
                                     state.mid(int(qstrlen("failed:"))));
        view->setObjectName(QStringLiteral("team-sync-failed"));
    }
    _stateView = view;
    _column->insertWidget(0, view);
    view->show();
}

std::function<void()> TeamPhonePage::tapRunning(std::function<QCoro::Task<void>(TeamService &)> call)
{
    QPointer<TeamPhonePage> self(this);
    return [self, call = std::move(call)] {
        if (!self || self->_busy) return;
        self->run([service = self->_service, call]() -> QCoro::Task<void> {
            if (!service) co_return;
            auto task = call(*service);
            co_await std::move(task);
        });
    };
}

QWidget *TeamPhonePage::row(const kit::RowsModel &rows, int at)
{
    const QString id = rows.at(at).id;
    const auto shown = rows.value<Shown>(at);
    QPointer<TeamPhonePage> self(this);
    const QString ref = shown.ref;
    // The taps look the person or item up when they come: the row may stay through changes.
    switch (shown.kind) {
    case Shown::invitation:
        return tile(id, line(shown.title, Ws::label),
                    new mobile::TextBlock(shown.detail, Ws::footnote, Ws::secondary, 2), {});
    case Shown::acceptInvitation:
        return action(shown.title, shown.busy ? std::function<void()>() : tapRunning([ref](TeamService &s) {
                          return s.acceptInvitation(ref);
                      }),
                      id, false, true, shown.busy);
    case Shown::createName: {
        mobile::FieldRow::Options options;
        options.placeholder = QStringLiteral("Acme");
        options.key = id;
        auto *name = new mobile::FieldRow(
            shown.title, _typedName,
            [self](const QString &text) {
                if (self) self->_typedName = text;
            },
            options);
        name->setObjectName(id);
        return name;
    }
    case Shown::create:
        return action(shown.title,
                      shown.busy ? std::function<void()>()
                                 : [self] {
                                       if (!self) return;
                                       const QString typed = self->_typedName.trimmed();
                                       if (typed.isEmpty()) return;
                                       self->tapRunning([typed](TeamService &s) { return s.createTeam(typed); })();
                                   },
                      id, false, true, shown.busy);
    case Shown::cancelHandOver:
        return action(shown.title, shown.busy ? std::function<void()>() : tapRunning([](TeamService &s) {
                          return s.cancelTransfer();
                      }),
                      id, true);
    case Shown::acceptHandOver:
        return action(shown.title,
                      shown.busy ? std::function<void()>()
                                 : [self] {
                                       if (self) self->acceptTransfer();
                                   },
                      id);
    case Shown::declineHandOver:
        return action(shown.title, shown.busy ? std::function<void()>() : tapRunning([](TeamService &s) {
                          return s.declineTransfer();
                      }),
                      id, true);
    case Shown::openAccountArea:
        return action(
            shown.title,
            [self] {
                if (self && self->_hooks.openAccountArea) self->_hooks.openAccountArea(self);
            },
            id, false, false);
    case Shown::fingerprint:
        return printRow(shown.title, language());
    case Shown::fingerprintGrid:
        return gridRow(shown.title, language());
    case Shown::name: {
        mobile::ValueRow::Options options;
        options.value = shown.detail;
        options.key = id;
        options.chevron = shown.tappable;
        if (shown.tappable)
            options.onTap = [self] {
                if (self) self->askRename();
            };
        auto *name = new mobile::ValueRow(shown.title, options);
        name->setObjectName(id);
        return name;
    }
    case Shown::twoFactor: {
        auto *toggle = new mobile::HapticSwitch(
            shown.on,
            [self](bool on) {
                if (self) self->tapRunning([on](TeamService &s) { return s.setTwoFactor(on); })();
            },
            std::nullopt, QStringLiteral("team-2fa"));
        toggle->setObjectName(QStringLiteral("team-2fa"));
        toggle->setEnabled(!shown.busy);
        mobile::ValueRow::Options options;
        options.trailing = toggle;
        options.chevron = false;
        auto *rule = new mobile::ValueRow(shown.title, options);
        rule->setProperty("qv-title", shown.title);
        return rule;
    }
    case Shown::guideStep: {
        std::function<void()> tap;
        if (shown.tappable)
            tap = [self, ref] {
                if (!self || !self->_service || !self->_hooks.grant) return;
                const auto &overview = self->_service->overview();
                if (!overview || !overview->team) return;
                for (const TeamGuideStep &step : teamGuide(*overview->team))
                    if (step.name == ref && step.comparable()) {
                        self->_hooks.grant(self, *step.member);
                        return;
                    }
            };
        return new PhoneGuideRow(shown, tap);
    }
    case Shown::guideEmpty: {
        auto *none = new mobile::TextBlock(shown.title, Ws::body, Ws::secondary, 3);
        none->setObjectName(QStringLiteral("team-guide-empty"));
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->addWidget(none);
        return holder;
    }
    case Shown::addServers:
        return action(
            shown.title,
            [self, ref] {
                if (self && self->_hooks.addServers) self->_hooks.addServers(self, ref);
            },
            id, false, false);
    case Shown::owner:
        return tile(id, line(shown.title, Ws::label), new mobile::TextBlock(shown.detail, Ws::footnote, Ws::secondary),
                    {});
    case Shown::member: {
        std::function<void()> tap;
        if (shown.tappable)
            tap = [self, ref] {
                if (!self || !self->_service) return;
                if (auto member = byEmail(*self->_service, &wire::TeamInfo::members, ref)) self->memberMenu(*member);
            };
        auto *subtitle = new mobile::TextBlock(shown.detail, Ws::footnote, shown.warn ? Ws::warning : Ws::secondary, 2);
        return tile(id, line(shown.title, Ws::label), subtitle, tap, shown.tappable);
    }
    case Shown::invite: {
        // Only the owner may resend or withdraw an invitation.
        std::function<void()> tap;
        if (shown.tappable)
            tap = [self, ref] {
                if (!self || !self->_service) return;
                if (auto invite = byEmail(*self->_service, &wire::TeamInfo::invites, ref)) self->inviteMenu(*invite);
            };
        return tile(id, line(shown.title, Ws::label), new mobile::TextBlock(shown.detail, Ws::footnote, Ws::secondary),
                    tap, shown.tappable);
    }
    case Shown::inviteOpen:
        return action(
            shown.title,
            [self] {
                if (self && self->_hooks.invite) self->_hooks.invite(self);
            },
            id, false, false, false, kit::AnyIcon::Source(icon::personAdd));
    case Shown::vault: {
        mobile::ValueRow::Options options;
        options.value = shown.detail;
        options.key = id;
        options.onTap = [self, ref] {
            if (self && self->_hooks.openVault) self->_hooks.openVault(self, ref);
        };
        auto *row = new mobile::ValueRow(shown.title, options);
        row->setObjectName(id);
        return row;
    }
    case Shown::newVault:
        return action(
            shown.title,
            [self] {
                if (self) self->askNewVault();
            },
            id, false, false, false, kit::AnyIcon::Source(icon::add));
    case Shown::leave:
        return action(
            shown.title,
            [self] {
                if (self) self->askLeave();
            },
            id, true);
    }
    return new QWidget;
}

bool TeamPhonePage::updateRow(QWidget *widget, const kit::RowsModel &rows, int at)
{
    // The two-factor rule's switch takes its value, and a change running, in place: it keeps its
    // widget, and with it the knob's slide.
    const auto shown = rows.value<Shown>(at);
    if (shown.kind != Shown::twoFactor || widget->property("qv-title").toString() != shown.title) return false;
    auto *toggle = widget->findChild<mobile::HapticSwitch *>(QStringLiteral("team-2fa"));
    if (!toggle) return false;
    toggle->setValue(shown.on);
    toggle->setEnabled(!shown.busy);
    return true;
}

std::vector<mobile::ModelSections::Part> TeamPhonePage::noTeam(const wire::TeamOverview &overview)
{
    const TeamTexts t(language());
    std::vector<mobile::ModelSections::Part> out;
    for (const auto &invitation : overview.invites) {
        const QString id = fromStd(invitation.id);
        const QString team = fromStd(invitation.teamName);
        auto invited = part(QStringLiteral("invitation-") + id, t.t("invitation"));
        invited.rows.push_back(
            rowOf(QStringLiteral("invitation-") + id,
                  Shown{Shown::invitation, id, account::untrustedText(team),
                        t.t("invitedTo", {{QStringLiteral("team"), account::untrustedName(team)}})}));
        Shown accept{Shown::acceptInvitation, id, t.t("accept")};
        accept.busy = _busy;
        invited.rows.push_back(rowOf(QStringLiteral("invitation-accept-") + id, accept));
        out.push_back(std::move(invited));
    }
    auto name = part(QStringLiteral("create-name"), t.t("createTeam"));
    name.rows.push_back(rowOf(QStringLiteral("team-create-name"), Shown{Shown::createName, {}, t.t("name")}));
    out.push_back(std::move(name));
    auto create = part(QStringLiteral("create"), {});
    Shown button{Shown::create, {}, t.t("createTeam")};
    button.busy = _busy;
    create.rows.push_back(rowOf(QStringLiteral("team-create"), button));
    out.push_back(std::move(create));
    return out;
}

std::vector<mobile::ModelSections::Part> TeamPhonePage::inTeam(const wire::TeamOverview &overview)
{
    const TeamTexts t(language());
    const wire::TeamInfo &team = *overview.team;
    std::vector<mobile::ModelSections::Part> out;
    const auto busyRow = [this](Shown::Kind kind, const QString &title) {
        Shown shown{kind, {}, title};
        shown.busy = _busy;
        return shown;
    };
    // The hand-over.
    if (team.transfer) {
        if (team.isOwner) {
            const QString footer = t.t("transferWaiting",
                                       {{QStringLiteral("email"), fromStd(team.transfer->toEmail)},
                                        {QStringLiteral("day"), transferDay(language(), team.transfer->until)}});
            auto waiting = part(QStringLiteral("handover-waiting"), t.t("ownership"),
                                QStringLiteral("handover-waiting"), footer);
            waiting.rows.push_back(
                rowOf(QStringLiteral("handover-cancel"), busyRow(Shown::cancelHandOver, t.t("cancelTransfer"))));
            out.push_back(std::move(waiting));
        } else if (team.transfer->toUserId == overview.userId) {
            const QString footer = t.t("becomeOwnerText",
                                       {{QStringLiteral("from"), fromStd(team.transfer->fromEmail)},
                                        {QStringLiteral("team"), account::untrustedName(fromStd(team.name))}});
            auto offer = part(QStringLiteral("handover-offer"), t.t("becomeOwner"), QStringLiteral("handover-offer"),
                              footer);
            offer.rows.push_back(
                rowOf(QStringLiteral("handover-accept"), busyRow(Shown::acceptHandOver, t.t("accept"))));
            offer.rows.push_back(
                rowOf(QStringLiteral("handover-decline"), busyRow(Shown::declineHandOver, t.t("decline"))));
            out.push_back(std::move(offer));
        }
    }
    // This account's access.
    if (overview.twoFactorMissing) {
        auto blocked = part(QStringLiteral("team-2fa-blocked"), t.t("twoFactorRequired"),
                            QStringLiteral("team-2fa-blocked"), t.t("twoFactorBlocked"), true);
        blocked.rows.push_back(
            rowOf(QStringLiteral("team-2fa-open"), Shown{Shown::openAccountArea, {}, t.t("openAccountArea")}));
        out.push_back(std::move(blocked));
    } else if (!overview.hasAccess || !overview.fingerprint.empty()) {
        // Waiting for access, or with it: whoever verifies this user's key asks for groups of it,
        // so it stays in reach.
        const QString print = fromStd(overview.fingerprint);
        auto own = !overview.hasAccess
            ? part(QStringLiteral("team-pending"), t.t("waitingTitle"), QStringLiteral("team-pending"),
                   t.t("waitingText", {{QStringLiteral("owner"), fromStd(team.ownerEmail)}}))
            : part(QStringLiteral("team-own-print"), t.t("yourFingerprint"), QStringLiteral("team-own-print"));
        own.rows.push_back(rowOf(QStringLiteral("fingerprint"), Shown{Shown::fingerprint, {}, print}));
        own.rows.push_back(rowOf(QStringLiteral("fingerprint-grid"), Shown{Shown::fingerprintGrid, {}, print}));
        out.push_back(std::move(own));
    }
    // The name and, for the owner, the two-factor rule.
    auto naming = part(QStringLiteral("name"), {});
    Shown name{Shown::name, {}, t.t("teamName"), account::untrustedText(fromStd(team.name))};
    name.tappable = team.isOwner;
    naming.rows.push_back(rowOf(QStringLiteral("team-name-row"), name));
    if (team.isOwner) {
        Shown rule = busyRow(Shown::twoFactor, t.t("requireTwoFactor"));
        rule.on = team.requireTwoFactor;
        naming.rows.push_back(rowOf(QStringLiteral("team-2fa-row"), rule));
    }
    out.push_back(std::move(naming));
    if (!overview.twoFactorMissing) {
        if (team.isOwner) guide(overview, out);
        // Members.
        const int waiting = int(_service->waiting().size());
        auto members = part(QStringLiteral("members"), t.t("members"), QStringLiteral("team-members"),
                            waiting > 0 ? t.count("peopleWaiting", waiting) : QString());
        members.rows.push_back(
            rowOf(QStringLiteral("member-owner"), Shown{Shown::owner, {}, fromStd(team.ownerEmail), t.t("roleOwner")}));
        for (const auto &member : team.members) {
            // The owner has the first row: their own entry in the list is not offered again.
            if (member.role == "Owner") continue;
            const QString email = fromStd(member.email);
            QString status = roleLabel(t, fromStd(member.role)) + QStringLiteral(" · ") +
                (member.hasAccess ? t.t("statusActive") : t.t("statusWaiting"));
            if (team.requireTwoFactor && !member.twoFactor) status += QStringLiteral(" · ") + t.t("noTwoFactor");
            Shown person{Shown::member, email, email, status, !member.hasAccess, team.isOwner};
            members.rows.push_back(rowOf(QStringLiteral("member-") + email, person));
        }
        for (const auto &invite : team.invites) {
            const QString email = fromStd(invite.email);
            const QString status = roleLabel(t, fromStd(invite.role)) + QStringLiteral(" · ") + t.t("statusInvited");
            Shown invited{Shown::invite, email, email, status, false, team.isOwner};
            members.rows.push_back(rowOf(QStringLiteral("invite-") + email, invited));
        }
        if (team.isOwner)
            members.rows.push_back(rowOf(QStringLiteral("invite-open"), Shown{Shown::inviteOpen, {}, t.t("invite")}));
        out.push_back(std::move(members));
        // Vaults.
        const vault::AppData &data = _vault.data();
        auto vaults = part(QStringLiteral("vaults"), t.t("vaults"), QStringLiteral("team-vaults"));
        for (const auto &v : data.vaults()) {
            if (v.isPersonal()) continue;
            vaults.rows.push_back(rowOf(QStringLiteral("vault-row-") + v.id,
                                        Shown{Shown::vault, v.id, vaultLabel(t, v), roleLabel(t, v.role)}));
        }
        if (overview.hasAccess && canCreateTeamVaults(data.vaults()))
            vaults.rows.push_back(rowOf(QStringLiteral("vault-new"), Shown{Shown::newVault, {}, t.t("newVault")}));
        if (!vaults.rows.empty() || overview.hasAccess) out.push_back(std::move(vaults));
    }
    if (!team.isOwner) {
        auto leave = part(QStringLiteral("leave"), {});
        leave.rows.push_back(rowOf(QStringLiteral("team-leave"), Shown{Shown::leave, {}, t.t("leaveTeam")}));
        out.push_back(std::move(leave));
    }
    return out;
}

void TeamPhonePage::guide(const wire::TeamOverview &overview, std::vector<mobile::ModelSections::Part> &out)
{
    const TeamTexts t(language());
    const QStringList names = teamStepNames(t);
    const std::vector<TeamGuideStep> steps = teamGuide(*overview.team);
    auto shown = part(QStringLiteral("guide"), t.t("guideTitle"), QStringLiteral("team-guide"));
    shown.info = t.t("guideText");
    for (const TeamGuideStep &step : steps) {
        Shown row{Shown::guideStep, step.name, guideProgress(names, step), guideText(t, step)};
        row.tappable = step.comparable();
        row.on = step.step >= 4;
        for (int i = 0; i < 4; ++i) row.steps << int(stepState(step, i));
        shown.rows.push_back(rowOf(QStringLiteral("guide-") + step.name, row));
    }
    if (steps.empty())
        shown.rows.push_back(rowOf(QStringLiteral("guide-empty"), Shown{Shown::guideEmpty, {}, t.t("guideEmpty")}));
    out.push_back(std::move(shown));
    if (std::any_of(steps.begin(), steps.end(), [](const TeamGuideStep &s) { return s.step >= 4; })) {
        auto next = part(QStringLiteral("guide-next"), {}, QStringLiteral("team-guide-next"), t.t("guideNext"));
        for (const auto &v : _vault.data().vaults())
            if (v.isTeamDefault() && v.canWrite()) {
                next.rows.push_back(
                    rowOf(QStringLiteral("team-add-servers"), Shown{Shown::addServers, v.id, t.t("addServersTeam")}));
                break;
            }
        out.push_back(std::move(next));
    }
}

QCoro::Task<void> TeamPhonePage::run(std::function<QCoro::Task<void>()> actionToRun)
{
    if (_busy) co_return;
    _busy = true;
    follow();
    QPointer<TeamPhonePage> self(this);
    const QString lang = language();
    std::optional<QString> failure;
    bool needsTwoFactor = false;
    try {
        auto running = actionToRun();
        co_await std::move(running);
        mobile::Haptic::success();
    } catch (const std::exception &error) {
        needsTwoFactor = refusalCode(error) == QStringLiteral("owner_totp_required");
        failure = errorText(lang, error);
    }
    if (!self) co_return;
    _busy = false;
    follow();
    if (needsTwoFactor) {
        auto asking = twoFactorFirst();
        co_await std::move(asking);
    } else if (failure) {
        const TeamTexts t(lang);
        auto telling = mobile::PhoneDialogs::showMessage(this, t.t("title"), *failure);
        co_await std::move(telling);
    }
}

QCoro::Task<void> TeamPhonePage::twoFactorFirst()
{
    const TeamTexts t(language());
    std::vector<mobile::AlertAction> actions{
        mobile::AlertAction::closingWith(t.t("close"), false, QStringLiteral("team-2fa-close")),
        mobile::AlertAction::closingWith(t.t("openAccountArea"), true, QStringLiteral("team-2fa-open"), true)};
    auto *alert = new mobile::AlertBox(t.t("twoFactorFirstTitle"), t.t("twoFactorFirstText"), actions);
    QPointer<TeamPhonePage> self(this);
    auto showing = mobile::PhoneDialogs::openAlert(this, alert);
    const QVariant answer = co_await std::move(showing);
    if (self && answer.toBool() && _hooks.openAccountArea) _hooks.openAccountArea(this);
}

QCoro::Task<void> TeamPhonePage::acceptTransfer()
{
    if (!_hooks.acceptTransfer || !_service || _busy) co_return;
    _busy = true;
    follow();
    QPointer<TeamPhonePage> self(this);
    auto accepting = _hooks.acceptTransfer(*_service);
    const std::optional<QString> problem = co_await std::move(accepting);
    if (!self) co_return;
    _busy = false;
    follow();
    const TeamTexts t(language());
    if (problem) {
        auto telling = mobile::PhoneDialogs::showMessage(this, t.t("becomeOwner"), *problem);
        co_await std::move(telling);
    } else if (_service && _service->isOwner()) {
        mobile::Haptic::success();
        auto telling = mobile::PhoneDialogs::showMessage(this, t.t("youOwnTeam"), {}, std::nullopt);
        co_await std::move(telling);
    }
}

QCoro::Task<void> TeamPhonePage::memberMenu(wire::TeamMemberItem member)
{
    if (!_service || !_service->overview() || !_service->overview()->team) co_return;
    const TeamTexts t(language());
    const bool handOverOpen = !_service->overview()->team->transfer;
    std::vector<mobile::SheetAction> actions;
    if (!member.hasAccess) {
        actions.push_back(mobile::sheetRow(t.t("grantAccess"), QStringLiteral("grant"), QStringLiteral("member-grant"),
                                           kit::AnyIcon::Source(icon::shieldCheck)));
        actions.push_back(mobile::sheetRow(t.t("decline"), QStringLiteral("decline"), QStringLiteral("member-decline"),
                                           kit::AnyIcon::Source(icon::cancel)));
    } else if (handOverOpen) {
        actions.push_back(mobile::sheetRow(t.t("makeOwner"), QStringLiteral("owner"),
                                           QStringLiteral("member-owner-transfer"), kit::AnyIcon::Source(icon::swap)));
    }
    actions.push_back(mobile::sheetRow(t.t("removeFromTeam"), QStringLiteral("remove"), QStringLiteral("member-remove"),
                                       kit::AnyIcon::Source(icon::personRemove), true));
    QPointer<TeamPhonePage> self(this);
    const QString title = QString::fromStdString(member.email);
    auto choosing = mobile::PhoneDialogs::chooseAction(this, std::move(actions), title);
    const QString chosen = (co_await std::move(choosing)).toString();
    if (!self) co_return;
    if (chosen == QLatin1String("grant")) {
        if (_hooks.grant) _hooks.grant(this, member);
    } else if (chosen == QLatin1String("decline")) {
        const QString id = QString::fromStdString(member.id);
        auto running = run([service = _service, id]() -> QCoro::Task<void> {
            if (!service) co_return;
            auto task = service->rejectAccess(id);
            co_await std::move(task);
        });
        co_await std::move(running);
    } else if (chosen == QLatin1String("owner")) {
        if (_hooks.handOver) _hooks.handOver(this, member);
    } else if (chosen == QLatin1String("remove")) {
        const QString removeTitle = t.t("removeTitle", {{QStringLiteral("email"), title}});
        auto asking = mobile::PhoneDialogs::confirmRemove(this, removeTitle, t.t("removeText"));
        const bool sure = co_await std::move(asking);
        if (!self || !sure) co_return;
        const QString id = QString::fromStdString(member.id);
        auto running = run([service = _service, id]() -> QCoro::Task<void> {
            if (!service) co_return;
            auto task = service->removeMember(id);
            co_await std::move(task);
        });
        co_await std::move(running);
    }
}

QCoro::Task<void> TeamPhonePage::inviteMenu(wire::TeamInviteItem invite)
{
    const TeamTexts t(language());
    std::vector<mobile::SheetAction> actions;
    actions.push_back(mobile::sheetRow(t.t("resend"), QStringLiteral("resend"), QStringLiteral("invite-resend"),
                                       kit::AnyIcon::Source(icon::send)));
    actions.push_back(mobile::sheetRow(t.t("cancelInvite"), QStringLiteral("cancel"), QStringLiteral("invite-cancel"),
                                       kit::AnyIcon::Source(icon::cancel), true));
    QPointer<TeamPhonePage> self(this);
    const QString title = QString::fromStdString(invite.email);
    auto choosing = mobile::PhoneDialogs::chooseAction(this, std::move(actions), title);
    const QString chosen = (co_await std::move(choosing)).toString();
    if (!self) co_return;
    const QString id = QString::fromStdString(invite.id);
    if (chosen == QLatin1String("resend")) {
        auto running = run([service = _service, id]() -> QCoro::Task<void> {
            if (!service) co_return;
            auto task = service->resendInvitation(id);
            co_await std::move(task);
        });
        co_await std::move(running);
    } else if (chosen == QLatin1String("cancel")) {
        auto running = run([service = _service, id]() -> QCoro::Task<void> {
            if (!service) co_return;
            auto task = service->deleteInvitation(id);
            co_await std::move(task);
        });
        co_await std::move(running);
    }
}

QCoro::Task<void> TeamPhonePage::askRename()
{
    if (!_service || !_service->overview() || !_service->overview()->team) co_return;
    const TeamTexts t(language());
    const QString current = QString::fromStdString(_service->overview()->team->name);
    QPointer<TeamPhonePage> self(this);
    auto asking = mobile::PhoneDialogs::askText(this, t.t("rename"), t.t("teamName"), current, t.t("save"));
    const std::optional<QString> typed = co_await std::move(asking);
    if (!self || !typed) co_return;
    const QString name = typed->trimmed();
    if (name.isEmpty()) co_return;
    auto running = run([service = _service, name]() -> QCoro::Task<void> {
        if (!service) co_return;
        auto task = service->rename(name);
        co_await std::move(task);
    });
    co_await std::move(running);
}

QCoro::Task<void> TeamPhonePage::askNewVault()
{
    if (!_service) co_return;
    // The overview as it was when the question was asked.
    const std::optional<wire::TeamOverview> overview = _service->overview();
    const TeamTexts t(language());
    QPointer<TeamPhonePage> self(this);
    auto asking = mobile::PhoneDialogs::askText(this, t.t("newVault"), t.t("vaultPlaceholder"), {}, t.t("create"));
    const std::optional<QString> typed = co_await std::move(asking);
    if (!self || !typed || !overview || !overview->team) co_return;
    const QString name = typed->trimmed();
    if (name.isEmpty()) co_return;
    const QString teamId = QString::fromStdString(overview->team->teamId);
    const QString userId = QString::fromStdString(overview->userId);
    auto running = run([service = _service, name, teamId, userId]() -> QCoro::Task<void> {
        if (!service) co_return;
        auto task = service->createSharedVault(name, teamId, userId);
        co_await std::move(task);
    });
    co_await std::move(running);
}

QCoro::Task<void> TeamPhonePage::askLeave()
{
    const TeamTexts t(language());
    QPointer<TeamPhonePage> self(this);
    auto asking = mobile::PhoneDialogs::confirmRemove(this, t.t("leaveTeam"), t.t("leaveText"));
    const bool sure = co_await std::move(asking);
    if (!self || !sure) co_return;
    auto running = run([service = _service]() -> QCoro::Task<void> {
        if (!service) co_return;
        auto task = service->leave();
        co_await std::move(task);
    });
    co_await std::move(running);
}

} // namespace teams
