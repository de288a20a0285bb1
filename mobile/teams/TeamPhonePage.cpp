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
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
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

using mobile::Section;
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

QWidget *section(std::vector<QWidget *> rows, const QString &header, const QString &key, const QString &footer = {},
                 bool footerIsError = false, const QString &info = {})
{
    Section::Options options;
    options.header = header;
    options.footer = footer;
    options.footerIsError = footerIsError;
    options.info = info;
    auto *made = new Section(std::move(rows), options);
    if (!key.isEmpty()) made->setObjectName(key);
    return made;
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
    QFont mono(QStringLiteral("Source Code Pro"));
    mono.setPixelSize(13);
    mono.setStyleHint(QFont::Monospace);
    auto *print = new QLabel(fingerprint);
    print->setFont(mono);
    print->setWordWrap(true);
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

// One person's guide row: the e-mail, four segments by state, the progress and the sentence.
class PhoneGuideRow final : public QWidget {
public:
    PhoneGuideRow(const TeamGuideStep &step, const QStringList &names, const TeamTexts &t, std::function<void()> onTap)
        : _step(step), _onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("guide-") + step.name);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 10, _onTap ? 30 : 16, 10);
        column->setSpacing(6);
        column->addWidget(line(step.name, Ws::label));
        auto *bar = new QWidget;
        bar->setFixedHeight(4);
        auto *segments = new QHBoxLayout(bar);
        segments->setContentsMargins(0, 0, 0, 0);
        segments->setSpacing(4);
        for (int i = 0; i < 4; ++i) {
            const StepState state = stepState(step, i);
            auto *segment = new Segment(state);
            segment->setObjectName(QStringLiteral("guide-") + step.name + QStringLiteral("-step-") +
                                   QString::number(i + 1) + QLatin1Char('-') + stepStateName(state));
            segments->addWidget(segment, 1);
        }
        column->addWidget(bar);
        auto *progress = new mobile::TextBlock(guideProgress(names, step), Ws::subhead,
                                               step.step < 4 ? Ws::accent : Ws::success, 1, 600);
        progress->setObjectName(QStringLiteral("guide-") + step.name + QStringLiteral("-progress"));
        column->addWidget(progress);
        auto *sentence = new mobile::TextBlock(guideText(t, step), Ws::footnote, Ws::secondary, 4);
        column->addWidget(sentence);
        if (_onTap) {
            setCursor(Qt::PointingHandCursor);
            // It opens the person's next step: a button to a screen reader, named by whom and where.
            kit::readAsButton(this);
            setAccessibleName(step.name + QStringLiteral(", ") + guideProgress(names, step));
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

    TeamGuideStep _step;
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
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new mobile::LargePage(t.t("title"), {content}, mobile::LargePage::Options{});
    layout->addWidget(page);
    QPointer<TeamService> watched(&service);
    new PullToRefresh(page->scrollArea(), [watched] {
        if (watched && watched->linked()) watched->refresh();
    });
    connect(&service, &TeamService::changed, this, &TeamPhonePage::rebuildSoon);
    connect(&vault.sync(), &vault::SyncService::changed, this, &TeamPhonePage::rebuildSoon);
    connect(&vault.data(), &vault::AppData::updated, this, &TeamPhonePage::rebuildSoon);
    rebuild();
    service.refresh();
}

TeamPhonePage::~TeamPhonePage() = default;

QString TeamPhonePage::language() const { return _vault.language(); }

void TeamPhonePage::rebuildSoon()
{
    if (_queued) return;
    _queued = true;
    QTimer::singleShot(0, this, [this] {
        _queued = false;
        rebuild();
    });
}

void TeamPhonePage::rebuild()
{
    if (!_service) return;
    // The page is rebuilt on every change of the team, the sync or the vault, also while the
    // person types or after they clicked a row: the field or row that had the keyboard takes it
    // back, by its key, where they were.
    const kit::TypingPlace typing = kit::TypingPlace::in(this);
    // Put down before its row goes: a focused widget that is hidden hands the keyboard on to the
    // next one in the window.
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) focus->clearFocus();
    while (QLayoutItem *item = _column->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    const std::vector<QWidget *> parts = sections();
    for (QWidget *part : parts) {
        _column->addWidget(part);
        // Shown now, not at the layout's next turn: until then the column would be laid out
        // without them, shorter than the place scrolled to, which went back to the top.
        part->show();
    }
    _column->addStretch(1);
    typing.retake(parts);
}

std::vector<QWidget *> TeamPhonePage::sections()
{
    const TeamTexts t(language());
    QPointer<TeamPhonePage> self(this);
    if (!_service->linked()) {
        auto *empty = new mobile::EmptyView(
            kit::AnyIcon::Source(kit::QvGlyph::team), t.t("needsAccountTitle"), t.t("needsAccountText"),
            t.t("accountAndSync"),
            [self] {
                if (self && self->_hooks.openAccount) self->_hooks.openAccount(self);
            },
            QStringLiteral("team-to-account"));
        empty->setObjectName(QStringLiteral("team-needs-account"));
        return {empty};
    }
    const auto &overview = _service->overview();
    if (!overview) {
        if (const auto &error = _service->lastError()) {
            auto *failed = new mobile::EmptyView(kit::AnyIcon::Source(icon::warning), t.t("syncFailed"),
                                                 errorText(language(), *error));
            failed->setObjectName(QStringLiteral("team-sync-failed"));
            return {failed};
        }
        auto *progress = new mobile::ProgressLine;
        progress->setObjectName(QStringLiteral("team-loading"));
        return {progress};
    }
    return overview->team ? inTeam(*overview) : noTeam(*overview);
}

std::vector<QWidget *> TeamPhonePage::noTeam(const wire::TeamOverview &overview)
{
    const TeamTexts t(language());
    QPointer<TeamPhonePage> self(this);
    std::vector<QWidget *> out;
    for (const auto &invitation : overview.invites) {
        const QString id = fromStd(invitation.id);
        const QString team = fromStd(invitation.teamName);
        auto *title = line(account::untrustedText(team), Ws::label);
        auto *subtitle = new mobile::TextBlock(
            t.t("invitedTo", {{QStringLiteral("team"), account::untrustedName(team)}}), Ws::footnote, Ws::secondary, 2);
        std::vector<QWidget *> rows{
            tile(QStringLiteral("invitation-") + id, title, subtitle, {}),
            action(t.t("accept"),
                   _busy ? std::function<void()>()
                         : [self, id] {
                               if (self) self->run([service = self->_service, id]() -> QCoro::Task<void> {
                                   if (!service) co_return;
                                   auto task = service->acceptInvitation(id);
                                   co_await std::move(task);
                               });
                           },
                   QStringLiteral("invitation-accept-") + id, false, true, _busy)};
        out.push_back(section(std::move(rows), t.t("invitation"), {}));
    }
    mobile::FieldRow::Options nameOptions;
    nameOptions.placeholder = QStringLiteral("Acme");
    nameOptions.key = QStringLiteral("team-create-name");
    auto *name = new mobile::FieldRow(
        t.t("name"), _typedName,
        [self](const QString &text) {
            if (self) self->_typedName = text;
        },
        nameOptions);
    name->setObjectName(QStringLiteral("team-create-name"));
    out.push_back(section({name}, t.t("createTeam"), {}));
    out.push_back(section({action(t.t("createTeam"),
                                  _busy ? std::function<void()>()
                                        : [self] {
                                              if (!self) return;
                                              const QString typed = self->_typedName.trimmed();
                                              if (typed.isEmpty()) return;
                                              self->run([service = self->_service, typed]() -> QCoro::Task<void> {
                                                  if (!service) co_return;
                                                  auto task = service->createTeam(typed);
                                                  co_await std::move(task);
                                              });
                                          },
                                  QStringLiteral("team-create"), false, true, _busy)},
                          {}, {}));
    return out;
}

std::vector<QWidget *> TeamPhonePage::inTeam(const wire::TeamOverview &overview)
{
    const TeamTexts t(language());
    const wire::TeamInfo &team = *overview.team;
    QPointer<TeamPhonePage> self(this);
    std::vector<QWidget *> out;
    const auto simple = [self](auto call) -> std::function<void()> {
        return [self, call] {
            if (self)
                self->run([service = self->_service, call]() -> QCoro::Task<void> {
                    if (!service) co_return;
                    auto task = call(*service);
                    co_await std::move(task);
                });
        };
    };
    // The hand-over.
    if (team.transfer) {
        if (team.isOwner) {
            const QString footer = t.t("transferWaiting",
                                       {{QStringLiteral("email"), fromStd(team.transfer->toEmail)},
                                        {QStringLiteral("day"), transferDay(language(), team.transfer->until)}});
            out.push_back(section(
                {action(t.t("cancelTransfer"),
                        _busy ? std::function<void()>() : simple([](TeamService &s) { return s.cancelTransfer(); }),
                        QStringLiteral("handover-cancel"), true)},
                t.t("ownership"), QStringLiteral("handover-waiting"), footer));
        } else if (team.transfer->toUserId == overview.userId) {
            const QString footer = t.t("becomeOwnerText",
                                       {{QStringLiteral("from"), fromStd(team.transfer->fromEmail)},
                                        {QStringLiteral("team"), account::untrustedName(fromStd(team.name))}});
            out.push_back(section(
                {action(t.t("accept"),
                        _busy ? std::function<void()>()
                              : [self] {
                                    if (self) self->acceptTransfer();
                                },
                        QStringLiteral("handover-accept")),
                 action(t.t("decline"),
                        _busy ? std::function<void()>() : simple([](TeamService &s) { return s.declineTransfer(); }),
                        QStringLiteral("handover-decline"), true)},
                t.t("becomeOwner"), QStringLiteral("handover-offer"), footer));
        }
    }
    // This account's access.
    if (overview.twoFactorMissing) {
        out.push_back(section({action(
                                  t.t("openAccountArea"),
                                  [self] {
                                      if (self && self->_hooks.openAccountArea) self->_hooks.openAccountArea(self);
                                  },
                                  QStringLiteral("team-2fa-open"), false, false)},
                              t.t("twoFactorRequired"), QStringLiteral("team-2fa-blocked"), t.t("twoFactorBlocked"),
                              true));
    } else if (!overview.hasAccess) {
        const QString print = fromStd(overview.fingerprint);
        auto *grid = new QWidget;
        auto *gridLayout = new QVBoxLayout(grid);
        gridLayout->setContentsMargins(16, 4, 16, 12);
        gridLayout->addWidget(new FingerprintGrid(print, language(), FingerprintGrid::Form::phone));
        out.push_back(section({printRow(print, language()), grid}, t.t("waitingTitle"), QStringLiteral("team-pending"),
                              t.t("waitingText", {{QStringLiteral("owner"), fromStd(team.ownerEmail)}})));
    } else if (!overview.fingerprint.empty()) {
        // Whoever verifies this user's key asks for groups of it: it stays in reach.
        const QString print = fromStd(overview.fingerprint);
        auto *grid = new QWidget;
        auto *gridLayout = new QVBoxLayout(grid);
        gridLayout->setContentsMargins(16, 4, 16, 12);
        gridLayout->addWidget(new FingerprintGrid(print, language(), FingerprintGrid::Form::phone));
        out.push_back(
            section({printRow(print, language()), grid}, t.t("yourFingerprint"), QStringLiteral("team-own-print")));
    }
    // The name and, for the owner, the two-factor rule.
    std::vector<QWidget *> nameRows;
    mobile::ValueRow::Options nameOptions;
    nameOptions.value = account::untrustedText(fromStd(team.name));
    nameOptions.key = QStringLiteral("team-name-row");
    nameOptions.chevron = team.isOwner;
    if (team.isOwner)
        nameOptions.onTap = [self] {
            if (self) self->askRename();
        };
    auto *nameRow = new mobile::ValueRow(t.t("teamName"), nameOptions);
    nameRow->setObjectName(QStringLiteral("team-name-row"));
    nameRows.push_back(nameRow);
    if (team.isOwner) {
        auto *toggle = new mobile::HapticSwitch(
            team.requireTwoFactor,
            _busy ? std::function<void(bool)>()
                  : [self](bool on) {
                        if (self) self->run([service = self->_service, on]() -> QCoro::Task<void> {
                            if (!service) co_return;
                            auto task = service->setTwoFactor(on);
                            co_await std::move(task);
                        });
                    },
            std::nullopt, QStringLiteral("team-2fa"));
        toggle->setObjectName(QStringLiteral("team-2fa"));
        toggle->setEnabled(!_busy);
        mobile::ValueRow::Options switchOptions;
        switchOptions.trailing = toggle;
        switchOptions.chevron = false;
        nameRows.push_back(new mobile::ValueRow(t.t("requireTwoFactor"), switchOptions));
    }
    out.push_back(section(std::move(nameRows), {}, {}));
    if (!overview.twoFactorMissing) {
        if (team.isOwner)
            for (QWidget *part : guide(overview)) out.push_back(part);
        // Members.
        std::vector<QWidget *> rows;
        rows.push_back(tile(QStringLiteral("member-owner"), line(fromStd(team.ownerEmail), Ws::label),
                            new mobile::TextBlock(t.t("roleOwner"), Ws::footnote, Ws::secondary), {}));
        for (const auto &member : team.members) {
            // The owner has the first row: their own entry in the list is not offered again.
            if (member.role == "Owner") continue;
            const QString email = fromStd(member.email);
            QString status = roleLabel(t, fromStd(member.role)) + QStringLiteral(" · ") +
                (member.hasAccess ? t.t("statusActive") : t.t("statusWaiting"));
            if (team.requireTwoFactor && !member.twoFactor) status += QStringLiteral(" · ") + t.t("noTwoFactor");
            auto *subtitle = new mobile::TextBlock(status, Ws::footnote, member.hasAccess ? Ws::secondary : Ws::warning,
                                                   2);
            std::function<void()> tap;
            if (team.isOwner)
                tap = [self, member] {
                    if (self) self->memberMenu(member);
                };
            rows.push_back(
                tile(QStringLiteral("member-") + email, line(email, Ws::label), subtitle, tap, team.isOwner));
        }
        for (const auto &invite : team.invites) {
            const QString email = fromStd(invite.email);
            auto *subtitle = new mobile::TextBlock(roleLabel(t, fromStd(invite.role)) + QStringLiteral(" · ") +
                                                       t.t("statusInvited"),
                                                   Ws::footnote, Ws::secondary);
            // Only the owner may resend or withdraw an invitation.
            std::function<void()> tap;
            if (team.isOwner)
                tap = [self, invite] {
                    if (self) self->inviteMenu(invite);
                };
            rows.push_back(
                tile(QStringLiteral("invite-") + email, line(email, Ws::label), subtitle, tap, team.isOwner));
        }
        if (team.isOwner)
            rows.push_back(action(
                t.t("invite"),
                [self] {
                    if (self && self->_hooks.invite) self->_hooks.invite(self);
                },
                QStringLiteral("invite-open"), false, false, false, kit::AnyIcon::Source(icon::personAdd)));
        const int waiting = int(_service->waiting().size());
        out.push_back(section(std::move(rows), t.t("members"), QStringLiteral("team-members"),
                              waiting > 0 ? t.count("peopleWaiting", waiting) : QString()));
        // Vaults.
        const vault::AppData &data = _vault.data();
        std::vector<QWidget *> vaultRows;
        for (const auto &v : data.vaults()) {
            if (v.isPersonal()) continue;
            const QString id = v.id;
            mobile::ValueRow::Options options;
            options.value = roleLabel(t, v.role);
            options.key = QStringLiteral("vault-row-") + id;
            options.onTap = [self, id] {
                if (self && self->_hooks.openVault) self->_hooks.openVault(self, id);
            };
            auto *row = new mobile::ValueRow(vaultLabel(t, v), options);
            row->setObjectName(QStringLiteral("vault-row-") + id);
            vaultRows.push_back(row);
        }
        if (overview.hasAccess && canCreateTeamVaults(data.vaults()))
            vaultRows.push_back(action(
                t.t("newVault"),
                [self] {
                    if (self) self->askNewVault();
                },
                QStringLiteral("vault-new"), false, false, false, kit::AnyIcon::Source(icon::add)));
        if (!vaultRows.empty() || overview.hasAccess)
            out.push_back(section(std::move(vaultRows), t.t("vaults"), QStringLiteral("team-vaults")));
    }
    if (!team.isOwner)
        out.push_back(section({action(
                                  t.t("leaveTeam"),
                                  [self] {
                                      if (self) self->askLeave();
                                  },
                                  QStringLiteral("team-leave"), true)},
                              {}, {}));
    return out;
}

std::vector<QWidget *> TeamPhonePage::guide(const wire::TeamOverview &overview)
{
    const TeamTexts t(language());
    const QStringList names = teamStepNames(t);
    const std::vector<TeamGuideStep> steps = teamGuide(*overview.team);
    QPointer<TeamPhonePage> self(this);
    std::vector<QWidget *> rows;
    for (const TeamGuideStep &step : steps) {
        std::function<void()> tap;
        if (step.comparable()) {
            const wire::TeamMemberItem member = *step.member;
            tap = [self, member] {
                if (self && self->_hooks.grant) self->_hooks.grant(self, member);
            };
        }
        rows.push_back(new PhoneGuideRow(step, names, t, tap));
    }
    if (steps.empty()) {
        auto *none = new mobile::TextBlock(t.t("guideEmpty"), Ws::body, Ws::secondary, 3);
        none->setObjectName(QStringLiteral("team-guide-empty"));
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->addWidget(none);
        rows.push_back(holder);
    }
    std::vector<QWidget *> out;
    out.push_back(
        section(std::move(rows), t.t("guideTitle"), QStringLiteral("team-guide"), {}, false, t.t("guideText")));
    if (std::any_of(steps.begin(), steps.end(), [](const TeamGuideStep &s) { return s.step >= 4; })) {
        std::vector<QWidget *> next;
        for (const auto &v : _vault.data().vaults())
            if (v.isTeamDefault() && v.canWrite()) {
                const QString id = v.id;
                next.push_back(action(
                    t.t("addServersTeam"),
                    [self, id] {
                        if (self && self->_hooks.addServers) self->_hooks.addServers(self, id);
                    },
                    QStringLiteral("team-add-servers"), false, false));
                break;
            }
        out.push_back(section(std::move(next), {}, QStringLiteral("team-guide-next"), t.t("guideNext")));
    }
    return out;
}

QCoro::Task<void> TeamPhonePage::run(std::function<QCoro::Task<void>()> actionToRun)
{
    if (_busy) co_return;
    _busy = true;
    rebuild();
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
    rebuild();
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
    rebuild();
    QPointer<TeamPhonePage> self(this);
    auto accepting = _hooks.acceptTransfer(*_service);
    const std::optional<QString> problem = co_await std::move(accepting);
    if (!self) co_return;
    _busy = false;
    rebuild();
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
