#include "mobile/teams/TeamSheets.h"

#include "app/keys/views/FingerprintAsk.h"
#include "app/kit/AnyIcon.h"
#include "app/sessions/OpenVault.h"
#include "data/account/UntrustedName.h"
#include "data/teams/AddServers.h"
#include "data/teams/TeamActions.h"
#include "data/teams/TeamHandOver.h"
#include "data/teams/TeamService.h"
#include "data/teams/TeamShared.h"
#include "data/teams/TeamTexts.h"
#include "data/teams/VaultDetails.h"
#include "data/vault/AppData.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/OptionsPage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace teams {

namespace {

using mobile::Ws;

QWidget *sheetSection(std::vector<QWidget *> rows, const QString &header, const QString &footer = {},
                      bool footerIsError = false, const QString &key = {})
{
    mobile::Section::Options options;
    options.header = header;
    options.footer = footer;
    options.footerIsError = footerIsError;
    auto *made = new mobile::Section(std::move(rows), options);
    if (!key.isEmpty()) made->setObjectName(key);
    return made;
}

QWidget *valueRow(const QString &label, const QString &value, const QString &key, std::function<void()> onTap)
{
    mobile::ValueRow::Options options;
    options.value = value;
    options.key = key;
    options.onTap = std::move(onTap);
    auto *row = new mobile::ValueRow(label, options);
    row->setObjectName(key);
    return row;
}

// A padded holder for a widget inside a section.
QWidget *padded(QWidget *inner, int vertical = 12)
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(16, vertical, 16, vertical);
    layout->addWidget(inner);
    return holder;
}

QString labelOf(const std::vector<std::pair<QString, QString>> &options, const QString &value)
{
    for (const auto &[v, label] : options)
        if (v == value) return label;
    return value;
}

} // namespace

std::vector<std::pair<QString, QString>> phoneRoles(const TeamTexts &texts)
{
    return {{QStringLiteral("Editor"), texts.t("roleEditor")}, {QStringLiteral("Member"), texts.t("roleViewer")}};
}

void pushOptions(QWidget *context, std::function<void(const QString &)> choose,
                 const std::vector<std::pair<QString, QString>> &options, const QString &title, const QString &current,
                 const QString &language)
{
    mobile::PhoneNavigator *navigator = mobile::PhoneNavigator::of(context);
    if (!navigator) return;
    std::vector<mobile::Option> shown;
    for (const auto &[value, label] : options) {
        mobile::Option option;
        option.value = value;
        option.label = label;
        option.key = QStringLiteral("option-") + (value.isEmpty() ? QStringLiteral("none") : value);
        shown.push_back(option);
    }
    const QString back = TeamTexts(language).t("back");
    auto *page = new mobile::OptionsPage(
        title, current, std::move(shown), [choose](const QVariant &value) { choose(value.toString()); }, back);
    page->setObjectName(QStringLiteral("team-options"));
    navigator->push(page);
}

QCoro::Task<void> openTeamSheet(QWidget *context, QWidget *page)
{
    mobile::FittedSheet *sheet = mobile::FittedSheet::open(context, page);
    if (!sheet) co_return;
    co_await qCoro(sheet, &mobile::FittedSheet::finished);
}

void closeTeamSheet(QWidget *inside)
{
    for (QWidget *at = inside; at; at = at->parentWidget())
        if (auto *sheet = qobject_cast<mobile::FittedSheet *>(at)) {
            sheet->close();
            return;
        }
}

// --- the redrawn sheet page --------------------------------------------------------------------

TeamSheetPage::TeamSheetPage(QWidget *parent) : QWidget(parent)
{
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    setMinimumSize(360, 560);
}

QWidget *TeamSheetPage::keep(QWidget *widget)
{
    if (!widget) return nullptr;
    if (std::find(_kept.begin(), _kept.end(), widget) == _kept.end()) _kept.emplace_back(widget);
    widget->show();
    return widget;
}

void TeamSheetPage::redraw()
{
    // A redraw while the person types (a field turning the action on) leaves the caret where it
    // was and the list where it was scrolled to.
    QPointer<QWidget> focused = QApplication::focusWidget();
    if (focused && !isAncestorOf(focused)) focused = nullptr;
    const int scrolled = _list ? _list->scrollArea()->verticalScrollBar()->value() : 0;
    // The kept widgets leave the old sections before those go.
    for (const auto &kept : _kept)
        if (kept) {
            kept->hide();
            kept->setParent(this);
        }
    while (QLayoutItem *item = _column->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    std::vector<QWidget *> parts = build();
    if (!parts.empty()) {
        // The first part is the bar; the rest scroll under it.
        _column->addWidget(parts.front());
        std::vector<QWidget *> rest(parts.begin() + 1, parts.end());
        _list = new mobile::SheetList(std::move(rest), 24);
        _column->addWidget(_list, 1);
    }
    std::erase_if(_kept, [this](const QPointer<QWidget> &kept) { return !kept || kept->parentWidget() == this; });
    // The layouts show the placed widgets and size the list with posted events: the offset and
    // the focus come back after those.
    QPointer<TeamSheetPage> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, focused, scrolled] {
            if (!self) return;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // A new list starts at the top; one the sheet scrolled meanwhile keeps that.
            if (self->_list && self->_list->scrollArea()->verticalScrollBar()->value() == 0)
                self->_list->scrollArea()->verticalScrollBar()->setValue(scrolled);
            // Unless the sheet gave the focus to another of its widgets meanwhile.
            QWidget *now = QApplication::focusWidget();
            const bool movedHere = now && now != focused && self->isAncestorOf(now) && now->isVisible();
            if (focused && !movedHere && self->isAncestorOf(focused) && focused->isVisible())
                focused->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void TeamSheetPage::bringIntoView(QWidget *widget)
{
    if (!_list || !widget || !_list->isAncestorOf(widget)) return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    _list->scrollArea()->ensureWidgetVisible(widget, 0, 24);
}

void TeamSheetPage::startChange()
{
    _busy = true;
    _error.reset();
}

bool TeamSheetPage::changeFailed(const std::optional<QString> &problem)
{
    if (!problem) {
        mobile::Haptic::success();
        closeTeamSheet(this);
        return false;
    }
    if (!problem->isEmpty()) mobile::Haptic::error();
    _busy = false;
    _error = problem->isEmpty() ? std::nullopt : problem;
    return true;
}

// --- the heading of a team sheet ---------------------------------------------------------------

namespace {

QWidget *sheetHeading(const QString &title, const QString &text)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(16, 16, 16, 4);
    column->setSpacing(6);
    column->addWidget(new mobile::TextBlock(title, Ws::title, Ws::label, 3, 700));
    column->addWidget(new mobile::TextBlock(text, Ws::subhead, Ws::secondary, 4));
    return holder;
}

QWidget *sheetError(const QString &text, const QString &key)
{
    auto *error = new mobile::TextBlock(text, Ws::footnote, Ws::danger, 6);
    error->setObjectName(key);
    return padded(error, 4);
}

QWidget *sheetSpinner()
{
    auto *spinner = padded(new mobile::ProgressLine, 16);
    spinner->setObjectName(QStringLiteral("team-sheet-busy"));
    return spinner;
}

// A team sheet's bar: Cancel closes the sheet; the done button runs `done` while `enabled`.
mobile::SheetBar::Options teamSheetBar(QWidget *sheet, const QString &doneLabel, const QString &doneKey, bool enabled,
                                       std::function<void()> done)
{
    QPointer<QWidget> self(sheet);
    mobile::SheetBar::Options bar;
    bar.onCancel = [self] {
        if (self) closeTeamSheet(self);
    };
    bar.doneLabel = doneLabel;
    bar.doneKey = doneKey;
    if (enabled)
        bar.onDone = [self, done = std::move(done)] {
            if (self) done();
        };
    return bar;
}

// The comparison of a person's groups in a sheet: `matched` follows it, and the sheet is redrawn
// when it changes.
keys::FingerprintAsk *matchAsk(TeamSheetPage *sheet, bool &matched, const QString &print, const QString &name,
                               const QString &language, const QString &key)
{
    QPointer<TeamSheetPage> self(sheet);
    auto *ask = new keys::FingerprintAsk(print, name, language, [self, &matched](bool match) {
        if (!self || matched == match) return;
        matched = match;
        self->redraw();
    });
    ask->setObjectName(key);
    return ask;
}

// The vault password's row of a sheet: what is typed goes to `password`, and the sheet is
// redrawn when `ready` turns with it.
mobile::FieldRow *passwordRow(TeamSheetPage *sheet, QString &password, std::function<bool()> ready, const TeamTexts &t,
                              const QString &key)
{
    QPointer<TeamSheetPage> self(sheet);
    mobile::FieldRow::Options options;
    options.placeholder = t.t("required");
    options.secret = true;
    options.key = key;
    auto *row = new mobile::FieldRow(
        t.t("password"), password,
        [self, &password, ready = std::move(ready)](const QString &text) {
            if (!self) return;
            const bool was = ready();
            password = text;
            if (was != ready()) self->redraw();
        },
        options);
    row->setObjectName(key);
    return row;
}

mobile::ActionRow *sheetAction(const QString &label, std::function<void()> onPressed, const QString &key)
{
    mobile::ActionRow::Options options;
    options.key = key;
    auto *row = new mobile::ActionRow(label, std::move(onPressed), options);
    row->setObjectName(key);
    return row;
}

} // namespace

QCoro::Task<bool> confirmChangedMemberKeyPhone(QWidget *context, QString name, QString language)
{
    const TeamTexts t(language);
    mobile::Haptic::warning();
    std::vector<mobile::AlertAction> actions{
        mobile::AlertAction::closingWith(t.t("cancel"), false, QStringLiteral("key-changed-cancel")),
        mobile::AlertAction::closingWith(t.t("useNewKey"), true, QStringLiteral("key-changed-use"), true)};
    auto *alert = new mobile::AlertBox(t.t("keyChangedTitle"), t.t("keyChangedText", {{QStringLiteral("name"), name}}),
                                       actions);
    auto asking = mobile::PhoneDialogs::openAlert(context, alert);
    const QVariant answer = co_await std::move(asking);
    co_return answer.toBool();
}

// --- inviting ----------------------------------------------------------------------------------

InviteSheet::InviteSheet(TeamService &service, QString language, QWidget *parent)
    : TeamSheetPage(parent), _service(&service), _language(std::move(language))
{
    setObjectName(QStringLiteral("invite-sheet"));
    redraw();
}

void InviteSheet::setRole(const QString &role)
{
    _role = role;
    redraw();
}

std::vector<QWidget *> InviteSheet::build()
{
    const TeamTexts t(_language);
    QPointer<InviteSheet> self(this);
    const auto bar = teamSheetBar(this, t.t("send"), QStringLiteral("invite-send"), !_busy, [this] { send(); });
    auto *sheetBar = new mobile::SheetBar(t.t("invite"), bar);
    if (!_emailRow) {
        mobile::FieldRow::Options options;
        options.placeholder = t.t("required");
        options.keyboard = mobile::FieldRow::Keyboard::email;
        options.autofocus = true;
        options.key = QStringLiteral("invite-email");
        options.onSubmitted = [self](const QString &) {
            if (self) self->send();
        };
        // Typing stores the address without redrawing the sheet.
        _emailRow = new mobile::FieldRow(
            t.t("email"), _email,
            [self](const QString &text) {
                if (self) self->_email = text;
            },
            options);
        _emailRow->setObjectName(QStringLiteral("invite-email"));
    }
    const auto roles = phoneRoles(t);
    const QString roleTitle = t.t("permission");
    std::vector<QWidget *> rows{
        keep(_emailRow),
        valueRow(roleTitle, labelOf(roles, _role), QStringLiteral("invite-role"), [self, roles, roleTitle] {
            if (self)
                pushOptions(
                    self,
                    [self](const QString &value) {
                        if (self) self->setRole(value);
                    },
                    roles, roleTitle, self->_role, self->_language);
        })};
    std::vector<QWidget *> parts{sheetBar,
                                 sheetSection(std::move(rows), {}, _error.value_or(t.t("inviteNote")),
                                              _error.has_value(), QStringLiteral("invite-section"))};
    if (_busy) parts.push_back(sheetSpinner());
    return parts;
}

QCoro::Task<void> InviteSheet::send()
{
    if (_busy || !_service) co_return;
    const TeamTexts t(_language);
    const QString email = _email.trimmed();
    if (!email.contains(QLatin1Char('@'))) {
        _error = t.t("enterEmail");
        redraw();
        co_return;
    }
    startChange();
    redraw();
    QPointer<InviteSheet> self(this);
    auto sending = inviteMember(*_service, _language, email, _role);
    const std::optional<QString> problem = co_await std::move(sending);
    if (!self || !changeFailed(problem)) co_return;
    redraw();
}

QCoro::Task<void> showInviteSheet(QWidget *context, TeamService &service, QString language)
{
    auto *sheet = new InviteSheet(service, std::move(language));
    auto opening = openTeamSheet(context, sheet);
    co_await std::move(opening);
}

// --- granting access ---------------------------------------------------------------------------

GrantSheet::GrantSheet(TeamService &service, const vault::AppData &data, wire::TeamMemberItem member, QString language,
                       QWidget *parent)
    : TeamSheetPage(parent), _service(&service), _member(std::move(member)), _language(std::move(language))
{
    setObjectName(QStringLiteral("grant-sheet"));
    for (const auto &v : data.vaults())
        if (v.isShared() && v.canWrite()) _others.push_back(v);
    redraw();
    loadFingerprint();
}

keys::FingerprintAsk *GrantSheet::ask() const { return _ask; }

bool GrantSheet::confirmable() const
{
    const bool passwordReady = (_service && _service->passwordFresh()) || !_password.isEmpty();
    return _fingerprint && _matched && !_different && passwordReady && !_busy;
}

void GrantSheet::sayDifferent()
{
    mobile::Haptic::warning();
    _different = true;
    if (_ask) _ask->setEnabledInput(false);
    redraw();
}

void GrantSheet::setRole(const QString &role)
{
    _role = role;
    redraw();
}

void GrantSheet::setVaultRole(const QString &vaultId, const QString &role)
{
    if (role.isEmpty()) _vaultRoles.erase(vaultId);
    else _vaultRoles[vaultId] = role;
    redraw();
}

std::vector<QWidget *> GrantSheet::build()
{
    const TeamTexts t(_language);
    QPointer<GrantSheet> self(this);
    const QString email = QString::fromStdString(_member.email);
    const auto bar = teamSheetBar(this, t.t("grant"), QStringLiteral("grant-confirm"), confirmable(),
                                  [this] { submit(); });
    std::vector<QWidget *> parts{new mobile::SheetBar(t.t("grantAccess"), bar),
                                 sheetHeading(t.t("grantTitle", {{QStringLiteral("email"), email}}), t.t("grantWhy"))};
    std::vector<QWidget *> compare;
    compare.push_back(_ask ? padded(keep(_ask)) : sheetSpinner());
    if (!_different)
        compare.push_back(sheetAction(
            t.t("theyAreDifferent"),
            [self] {
                if (self)
                    QTimer::singleShot(0, self, [self] {
                        if (self) self->sayDifferent();
                    });
            },
            QStringLiteral("grant-not-same")));
    parts.push_back(sheetSection(std::move(compare), {}, _different ? t.t("grantDifferent") : QString(), true,
                                 QStringLiteral("grant-compare")));
    const auto roles = phoneRoles(t);
    const QString roleTitle = t.t("permission");
    parts.push_back(sheetSection({valueRow(t.t("vaultTeam"), labelOf(roles, _role), QStringLiteral("grant-role"),
                                           [self, roles, roleTitle] {
                                               if (self)
                                                   pushOptions(
                                                       self,
                                                       [self](const QString &value) {
                                                           if (self) self->setRole(value);
                                                       },
                                                       roles, roleTitle, self->_role, self->_language);
                                           })},
                                 t.t("permissionOnTeam")));
    if (!_others.empty()) {
        std::vector<std::pair<QString, QString>> access{{QString(), t.t("noAccess")}};
        access.insert(access.end(), roles.begin(), roles.end());
        std::vector<QWidget *> rows;
        for (const auto &v : _others) {
            const QString id = v.id;
            const QString name = vaultLabel(t, v);
            const auto found = _vaultRoles.find(id);
            const QString current = found == _vaultRoles.end() ? QString() : found->second;
            rows.push_back(valueRow(name, labelOf(access, current), QStringLiteral("grant-vault-") + id,
                                    [self, access, name, id, current] {
                                        if (self)
                                            pushOptions(
                                                self,
                                                [self, id](const QString &value) {
                                                    if (self) self->setVaultRole(id, value);
                                                },
                                                access, name, current, self->_language);
                                    }));
        }
        parts.push_back(sheetSection(std::move(rows), t.t("otherVaults")));
    }
    if (!(_service && _service->passwordFresh())) {
        if (!_passwordRow)
            _passwordRow = passwordRow(
                this, _password, [this] { return confirmable(); }, t, QStringLiteral("grant-password"));
        parts.push_back(sheetSection({keep(_passwordRow)}, {}, t.t("staysHere")));
        // Once the groups match, the password is what holds Grant back: it comes into view,
        // below the other sections, and takes the typing.
        if (_matched && _password.isEmpty() && !_passwordShown) {
            _passwordShown = true;
            QTimer::singleShot(0, this, [self] {
                if (!self || !self->_passwordRow) return;
                self->bringIntoView(self->_passwordRow);
                if (auto *row = qobject_cast<mobile::FieldRow *>(self->_passwordRow.data()))
                    row->field()->setFocus(Qt::OtherFocusReason);
            });
        }
    }
    if (_error && !_error->isEmpty()) parts.push_back(sheetError(*_error, QStringLiteral("grant-error")));
    if (_busy) parts.push_back(sheetSpinner());
    return parts;
}

QCoro::Task<void> GrantSheet::loadFingerprint()
{
    QPointer<GrantSheet> self(this);
    const QString memberId = QString::fromStdString(_member.id);
    try {
        auto asking = teamActionHooks().memberFingerprint(memberId);
        const QString print = co_await std::move(asking);
        if (!self) co_return;
        _fingerprint = print;
        _ask = matchAsk(this, _matched, print, QString::fromStdString(_member.email), _language,
                        QStringLiteral("grant-ask"));
        _ask->setEnabledInput(!_different);
    } catch (const std::exception &error) {
        if (!self) co_return;
        _error = errorText(_language, error);
    }
    redraw();
}

QCoro::Task<void> GrantSheet::submit()
{
    if (!confirmable() || !_service) co_return;
    startChange();
    if (_ask) _ask->setEnabledInput(false);
    redraw();
    QPointer<GrantSheet> self(this);
    GrantRequest request;
    request.memberId = QString::fromStdString(_member.id);
    request.fingerprint = *_fingerprint;
    request.password = _password;
    request.teamRole = _role;
    for (const auto &v : _others)
        if (const auto found = _vaultRoles.find(v.id); found != _vaultRoles.end())
            request.grants.emplace_back(v.id, found->second);
    const QString name = QString::fromStdString(_member.email);
    const QString language = _language;
    std::function<QCoro::Task<bool>()> question = [self, name, language]() -> QCoro::Task<bool> {
        if (!self) co_return false;
        auto asking = confirmChangedMemberKeyPhone(self, name, language);
        const bool yes = co_await std::move(asking);
        co_return yes;
    };
    auto granting = grantAccess(*_service, _language, std::move(question), std::move(request));
    const std::optional<QString> problem = co_await std::move(granting);
    if (!self || !changeFailed(problem)) co_return;
    if (_ask) _ask->setEnabledInput(!_different);
    redraw();
}

QCoro::Task<void> showGrantSheet(QWidget *context, TeamService &service, const vault::AppData &data,
                                 wire::TeamMemberItem member, QString language)
{
    auto *sheet = new GrantSheet(service, data, std::move(member), std::move(language));
    auto opening = openTeamSheet(context, sheet);
    co_await std::move(opening);
}

// --- handing the team over ---------------------------------------------------------------------

HandOverSheet::HandOverSheet(TeamService &service, wire::TeamMemberItem member, QString language, QWidget *parent)
    : TeamSheetPage(parent), _service(&service), _member(std::move(member)), _language(std::move(language))
{
    setObjectName(QStringLiteral("handover-sheet"));
    redraw();
}

std::vector<QWidget *> HandOverSheet::build()
{
    const TeamTexts t(_language);
    const auto bar = teamSheetBar(this, t.t("send"), QStringLiteral("handover-send"), sendable(), [this] { send(); });
    const QString email = QString::fromStdString(_member.email);
    if (!_passwordRow)
        _passwordRow = passwordRow(
            this, _password, [this] { return sendable(); }, t, QStringLiteral("handover-password"));
    std::vector<QWidget *> parts{
        new mobile::SheetBar(t.t("makeOwner"), bar),
        sheetHeading(t.t("handOverTitle", {{QStringLiteral("email"), email}}), t.t("handOverText")),
        sheetSection({keep(_passwordRow)}, {})};
    if (_error && !_error->isEmpty()) parts.push_back(sheetError(*_error, QStringLiteral("handover-error")));
    if (_busy) parts.push_back(sheetSpinner());
    return parts;
}

QCoro::Task<void> HandOverSheet::send()
{
    if (!sendable() || !_service) co_return;
    startChange();
    redraw();
    QPointer<HandOverSheet> self(this);
    const QString name = QString::fromStdString(_member.email);
    const QString language = _language;
    Compare compare = [self, name, language](QString userId) -> QCoro::Task<bool> {
        if (!self) co_return false;
        auto asking = showVerifyKeySheet(self, userId, name, language);
        const bool verified = co_await std::move(asking);
        co_return verified;
    };
    auto starting = startTransfer(*_service, _language, std::move(compare), _password,
                                  QString::fromStdString(_member.id));
    const std::optional<QString> problem = co_await std::move(starting);
    if (!self || !changeFailed(problem)) co_return;
    redraw();
}

QCoro::Task<void> showHandOverSheet(QWidget *context, TeamService &service, wire::TeamMemberItem member,
                                    QString language)
{
    auto *sheet = new HandOverSheet(service, std::move(member), std::move(language));
    auto opening = openTeamSheet(context, sheet);
    co_await std::move(opening);
}

// --- verifying a person's key ------------------------------------------------------------------

VerifyKeySheet::VerifyKeySheet(QString userId, QString name, QString language, std::function<void(bool)> done,
                               QWidget *parent)
    : TeamSheetPage(parent), _userId(std::move(userId)), _name(std::move(name)), _language(std::move(language)),
      _done(std::move(done))
{
    setObjectName(QStringLiteral("verify-sheet"));
    redraw();
    load();
}

keys::FingerprintAsk *VerifyKeySheet::ask() const { return _ask; }

void VerifyKeySheet::sayDifferent()
{
    mobile::Haptic::warning();
    _different = true;
    if (_ask) _ask->setEnabledInput(false);
    redraw();
}

std::vector<QWidget *> VerifyKeySheet::build()
{
    const TeamTexts t(_language);
    QPointer<VerifyKeySheet> self(this);
    auto bar = teamSheetBar(this, t.t("verify"), QStringLiteral("verify-confirm"), confirmable(), [this] { submit(); });
    // Cancelling answers the one who asked first.
    bar.onCancel = [self] {
        if (!self) return;
        if (self->_done) self->_done(false);
        closeTeamSheet(self);
    };
    bar.cancelKey = QStringLiteral("verify-cancel");
    std::vector<QWidget *> parts{
        new mobile::SheetBar(t.t("verify"), bar),
        sheetHeading(t.t("verifyTitle", {{QStringLiteral("name"), _name}}), t.t("verifyNever"))};
    std::vector<QWidget *> compare;
    if (_ask) compare.push_back(padded(keep(_ask)));
    else if (!_error) compare.push_back(sheetSpinner());
    if (!_different)
        compare.push_back(sheetAction(
            t.t("theyAreDifferent"),
            [self] {
                if (self)
                    QTimer::singleShot(0, self, [self] {
                        if (self) self->sayDifferent();
                    });
            },
            QStringLiteral("verify-not-same")));
    parts.push_back(sheetSection(std::move(compare), {}, _different ? t.t("grantDifferent") : QString(), true,
                                 QStringLiteral("verify-compare")));
    if (_error && !_error->isEmpty()) parts.push_back(sheetError(*_error, QStringLiteral("verify-error")));
    if (_busy) parts.push_back(sheetSpinner());
    return parts;
}

QCoro::Task<void> VerifyKeySheet::load()
{
    QPointer<VerifyKeySheet> self(this);
    try {
        auto asking = teamActionHooks().memberFingerprint(_userId);
        const QString print = co_await std::move(asking);
        if (!self) co_return;
        _fingerprint = print;
        _ask = matchAsk(this, _matched, print, _name, _language, QStringLiteral("verify-ask"));
    } catch (const std::exception &error) {
        if (!self) co_return;
        _error = errorText(_language, error);
    }
    redraw();
}

QCoro::Task<void> VerifyKeySheet::submit()
{
    if (!confirmable()) co_return;
    startChange();
    if (_ask) _ask->setEnabledInput(false);
    redraw();
    QPointer<VerifyKeySheet> self(this);
    const QString name = _name;
    const QString language = _language;
    std::function<QCoro::Task<bool>()> confirm = [self, name, language]() -> QCoro::Task<bool> {
        if (!self) co_return false;
        auto asking = confirmChangedMemberKeyPhone(self, name, language);
        const bool yes = co_await std::move(asking);
        co_return yes;
    };
    bool verified = false;
    std::optional<QString> failure;
    try {
        auto verifying = verifyOrReplaceMemberKey(std::move(confirm), *_fingerprint, _userId);
        verified = co_await std::move(verifying);
    } catch (const std::exception &error) {
        failure = errorText(language, error);
    }
    if (!self) co_return;
    if (verified && _done) _done(true);
    // Not verified without a failure: the user kept the key as it was.
    if (!changeFailed(verified ? std::nullopt : std::optional(failure.value_or(QString())))) co_return;
    if (_ask) _ask->setEnabledInput(!_different);
    redraw();
}

QCoro::Task<bool> showVerifyKeySheet(QWidget *context, QString userId, QString name, QString language)
{
    auto verified = std::make_shared<bool>(false);
    auto *sheet = new VerifyKeySheet(std::move(userId), std::move(name), std::move(language),
                                     [verified](bool yes) { *verified = yes; });
    auto opening = openTeamSheet(context, sheet);
    co_await std::move(opening);
    co_return *verified;
}

// --- adding a person to a vault ----------------------------------------------------------------

AddMemberSheet::AddMemberSheet(TeamService &service, vault::VaultRef vault,
                               std::vector<wire::TeamMemberItem> candidates, QString language, QWidget *parent)
    : TeamSheetPage(parent), _service(&service), _vault(std::move(vault)), _candidates(std::move(candidates)),
      _language(std::move(language))
{
    setObjectName(QStringLiteral("add-member-sheet"));
    if (!_candidates.empty()) _user = QString::fromStdString(_candidates.front().id);
    redraw();
    loadPrint();
}

keys::FingerprintAsk *AddMemberSheet::ask() const { return _ask; }

QString AddMemberSheet::emailOf(const QString &userId) const
{
    for (const auto &candidate : _candidates)
        if (QString::fromStdString(candidate.id) == userId) return QString::fromStdString(candidate.email);
    return userId;
}

void AddMemberSheet::choose(const QString &userId)
{
    if (userId == _user || _busy) return;
    _user = userId;
    loadPrint();
}

void AddMemberSheet::setRole(const QString &role)
{
    _role = role;
    redraw();
}

std::vector<QWidget *> AddMemberSheet::build()
{
    const TeamTexts t(_language);
    QPointer<AddMemberSheet> self(this);
    const auto bar = teamSheetBar(this, t.t("add"), QStringLiteral("add-member-confirm"), confirmable(),
                                  [this] { submit(); });
    auto *sheetBar = new mobile::SheetBar(t.t("addPerson"), bar);
    sheetBar->setObjectName(QStringLiteral("add-member-bar"));
    std::vector<std::pair<QString, QString>> people;
    for (const auto &candidate : _candidates)
        people.emplace_back(QString::fromStdString(candidate.id), QString::fromStdString(candidate.email));
    const auto roles = phoneRoles(t);
    const QString emailTitle = t.t("email");
    const QString roleTitle = t.t("permission");
    std::vector<QWidget *> choices{
        valueRow(emailTitle, emailOf(_user), QStringLiteral("add-member-who"),
                 [self, people, emailTitle] {
                     if (self)
                         pushOptions(
                             self,
                             [self](const QString &value) {
                                 if (self) self->choose(value);
                             },
                             people, emailTitle, self->_user, self->_language);
                 }),
        valueRow(roleTitle, labelOf(roles, _role), QStringLiteral("add-member-role"), [self, roles, roleTitle] {
            if (self)
                pushOptions(
                    self,
                    [self](const QString &value) {
                        if (self) self->setRole(value);
                    },
                    roles, roleTitle, self->_role, self->_language);
        })};
    QWidget *comparison = nullptr;
    if (_ask) comparison = padded(keep(_ask));
    else comparison = padded(new mobile::ProgressLine, 16);
    return {sheetBar, sheetSection(std::move(choices), {}),
            sheetSection({comparison}, {}, _error.value_or(QString()), true, QStringLiteral("add-member-compare"))};
}

QCoro::Task<void> AddMemberSheet::loadPrint()
{
    _fingerprint.reset();
    _matched = false;
    if (_ask) {
        _ask->hide();
        _ask->deleteLater();
        _ask = nullptr;
    }
    redraw();
    QPointer<AddMemberSheet> self(this);
    const QString asked = _user;
    try {
        auto asking = teamActionHooks().memberFingerprint(asked);
        const QString print = co_await std::move(asking);
        if (!self || _user != asked) co_return;
        _fingerprint = print;
        _ask = matchAsk(this, _matched, print, emailOf(asked), _language, QStringLiteral("add-member-ask-") + asked);
    } catch (const std::exception &error) {
        if (!self) co_return;
        _error = errorText(_language, error);
    }
    redraw();
}

QCoro::Task<void> AddMemberSheet::submit()
{
    if (!confirmable() || !_service) co_return;
    startChange();
    if (_ask) _ask->setEnabledInput(false);
    redraw();
    QPointer<AddMemberSheet> self(this);
    auto adding = addVaultMember(*_service, _language, _vault.id, _user, _role, *_fingerprint);
    const std::optional<QString> problem = co_await std::move(adding);
    if (!self || !changeFailed(problem)) co_return;
    if (_ask) _ask->setEnabledInput(true);
    redraw();
}

// --- adding servers to the Team vault --------------------------------------------------------

namespace {

// A list row with a check circle in front: filled in the accent colour when ticked.
class CheckRow final : public QWidget {
public:
    CheckRow(const QString &label, bool ticked, std::function<void(bool)> change) : _ticked(ticked)
    {
        mobile::Tile::Parts parts;
        const mobile::RoleColor *tint = ticked ? &Ws::accent : &Ws::tertiary;
        auto *mark = new kit::AnyIcon(kit::AnyIcon::Source(ticked ? checkFilled : checkEmpty), 24,
                                      kit::ColourRole([this, tint] { return tint->resolve(this); }));
        parts.leading = mark;
        parts.leadingSize = 24;
        parts.title = new mobile::TextBlock(label, Ws::body, Ws::label, 2);
        parts.onTap = [ticked, change] {
            mobile::Haptic::select();
            change(!ticked);
        };
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        _tile = new mobile::Tile(parts);
        layout->addWidget(_tile);
    }
    bool ticked() const { return _ticked; }
    mobile::Tile *tile() const { return _tile; }

private:
    static constexpr char32_t checkFilled = 0xe86c; // "check_circle"
    static constexpr char32_t checkEmpty = 0xe836;  // "radio_button_unchecked"
    bool _ticked;
    mobile::Tile *_tile = nullptr;
};

} // namespace

AddServersSheet::AddServersSheet(app::OpenVault &vault, std::function<void(vault::TransferSelection)> next,
                                 QWidget *parent)
    : TeamSheetPage(parent), _vault(vault), _next(std::move(next))
{
    setObjectName(QStringLiteral("add-servers"));
    redraw();
}

void AddServersSheet::flip(const QString &key)
{
    static const QString hostKey = QStringLiteral("add-host-");
    static const QString groupKey = QStringLiteral("add-group-");
    const bool host = key.startsWith(hostKey);
    QSet<QString> &set = host ? _hosts : _groups;
    const QString id = key.mid(host ? hostKey.size() : groupKey.size());
    if (set.contains(id)) set.remove(id);
    else set.insert(id);
    redraw();
}

std::vector<QWidget *> AddServersSheet::build()
{
    const TeamTexts t(_vault.language());
    QPointer<AddServersSheet> self(this);
    const auto bar = teamSheetBar(this, t.t("next"), QStringLiteral("add-servers-next"), nextable(), [self] {
        // A copy of what is ticked now; the sheet is gone before the form opens.
        const vault::TransferSelection chosen = serversSelection(self->_hosts, self->_groups,
                                                                 personalServers(self->_vault.data()));
        const auto next = self->_next;
        closeTeamSheet(self);
        if (next) next(chosen);
    });
    auto *sheetBar = new mobile::SheetBar(t.t("addServersTeam"), bar);
    const PersonalServers listed = personalServers(_vault.data());
    std::vector<QWidget *> rows;
    if (listed.empty()) {
        auto *none = new mobile::TextBlock(t.t("noPersonalServers"), Ws::body, Ws::secondary, 2);
        none->setObjectName(QStringLiteral("add-servers-none"));
        rows.push_back(padded(none));
    }
    const auto row = [&](const QString &key, const QString &label, bool ticked) {
        auto *made = new CheckRow(label, ticked, [self, key](bool) {
            if (self)
                QTimer::singleShot(0, self, [self, key] {
                    if (self) self->flip(key);
                });
        });
        made->setObjectName(key);
        made->tile()->setObjectName(key + QStringLiteral("-tile"));
        rows.push_back(made);
    };
    for (const auto &group : listed.groups)
        row(QStringLiteral("add-group-") + group->id, account::untrustedText(group->label),
            _groups.contains(group->id));
    for (const auto &host : listed.hosts)
        row(QStringLiteral("add-host-") + host->id, host->title(_vault.language()), _hosts.contains(host->id));
    return {sheetBar, sheetSection(std::move(rows), {}, t.t("addServersText"))};
}

QCoro::Task<void> showAddServersSheet(QWidget *context, app::OpenVault &vault,
                                      std::function<void(QWidget *context, vault::TransferSelection)> next)
{
    QPointer<QWidget> where(context);
    std::function<void(vault::TransferSelection)> handOn = [where, next](vault::TransferSelection chosen) {
        if (where && next) next(where, std::move(chosen));
    };
    auto *sheet = new AddServersSheet(vault, std::move(handOn));
    auto opening = openTeamSheet(context, sheet);
    co_await std::move(opening);
}

QCoro::Task<void> showAddMemberSheet(QWidget *context, TeamService &service, vault::VaultRef vault,
                                     std::vector<wire::TeamMemberItem> candidates, QString language)
{
    auto *sheet = new AddMemberSheet(service, std::move(vault), std::move(candidates), std::move(language));
    auto opening = openTeamSheet(context, sheet);
    co_await std::move(opening);
}

} // namespace teams
