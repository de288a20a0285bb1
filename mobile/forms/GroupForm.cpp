#include "mobile/forms/GroupForm.h"

#include "app/forms/service/ConnectionFields.h"
#include "app/forms/service/FormMore.h"
#include "app/forms/service/HostFormParts.h"
#include "app/forms/service/ParentChoices.h"
#include "app/forms/service/WipedText.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/ReconnectStatus.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TerminalLook.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/HostSettings.h"
#include "data/vault/Inherited.h"
#include "data/vault/VaultTransfer.h"
#include "mobile/forms/AgentPage.h"
#include "mobile/forms/ChainPage.h"
#include "mobile/forms/EnvPage.h"
#include "mobile/forms/FormPickers.h"
#include "mobile/forms/GroupPicker.h"
#include "mobile/forms/HostSettingsPages.h"
#include "mobile/forms/OptionRows.h"
#include "mobile/forms/ProxyPage.h"
#include "mobile/forms/ServerForm.h"
#include "mobile/forms/ThemeStrip.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/kit/AutoSaveSheetBar.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/OptionsPage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneMarks.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/SheetFrame.h"
#include "mobile/kit/SheetHolds.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <nlohmann/json.hpp>

namespace mobile::forms {

struct GroupForm::Values {
    QString label;
    std::optional<QString> environment;
    std::optional<QString> parentId;
    vault::SshSettings ssh;
    std::optional<QString> loginId;
    QString user;
    // Secrets of an undo point are kept in memory that is wiped when the point goes.
    std::shared_ptr<::forms::WipedText> password;
    std::shared_ptr<::forms::WipedText> proxyPassword;
    std::optional<QString> keyId;
};

namespace {

Environment environmentFromTag(const std::optional<QString> &name)
{
    if (name == QLatin1String("production")) return Environment::production;
    if (name == QLatin1String("staging")) return Environment::staging;
    if (name == QLatin1String("development")) return Environment::development;
    return Environment::none;
}

QString environmentLabel(Environment e, const PagesTexts &t)
{
    switch (e) {
    case Environment::production:
        return t.t("production");
    case Environment::staging:
        return t.t("staging");
    case Environment::development:
        return t.t("development");
    case Environment::none:
        break;
    }
    return t.t("none");
}

bool portOk(const std::optional<int> &port) { return !port || (*port >= 1 && *port <= 65535); }

} // namespace

GroupForm::GroupForm(Services services, GroupPtr group, std::optional<QString> vaultId, QWidget *parent)
    : SettingsPage(QString(), QString(), parent), FormAutoSaving(this), _services(services), _vault(services),
      _look(services), _tabs(services), _openers(services), _group(std::move(group)),
      _screenVaultId(std::move(vaultId)), _t(_vault.language())
{
    setObjectName(QStringLiteral("group-form"));
    vault::AppData &data = _vault.data();
    if (_group) {
        _label = _group->label;
        _environment = _group->environment;
        _parentId = _group->parentId;
        _ssh = _group->ssh.copy();
        const auto linked = data.identity(_group->ssh.identityId);
        if (linked && linked->isVisible) {
            _loginId = linked->id;
        } else if (linked) {
            _user = linked->username;
            _password = linked->password.value_or(QString());
            _keyId = linked->keyId;
        }
        startFormAutoSave([this] { return std::any(capture()); }, [this] { return print(); },
                          [this](const std::any &value) { restore(std::any_cast<Values>(value)); },
                          [this] { return apply(true); });
    }
    _hold = new SheetHold(this);
    touched();
}

GroupForm::~GroupForm()
{
    // What is still waiting to be saved is written while the values are still here.
    deactivate();
    dispose();
}

void GroupForm::showEvent(QShowEvent *event)
{
    SettingsPage::showEvent(event);
    // The sheet's guard is known only once the form sits in it.
    _hold->apply();
    if (_group || _focused) return;
    _focused = true;
    // A new group's name takes the focus once the sheet has placed and focused itself.
    QPointer<GroupForm> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        if (auto *name = self->findChild<FieldRow *>(QStringLiteral("group-name"))) name->field()->setFocus();
    });
}

FittedSheet *GroupForm::show(QWidget *context, Services services, GroupPtr group, std::optional<QString> vaultId)
{
    auto *form = new GroupForm(services, std::move(group), std::move(vaultId));
    return FittedSheet::open(context, form);
}

std::optional<QString> GroupForm::vaultId() const
{
    if (_group && _group->vaultId) return _group->vaultId;
    return _screenVaultId;
}

GroupForm::Values GroupForm::capture() const
{
    Values v{_label,
             _environment,
             _parentId,
             _ssh.copy(),
             _loginId,
             _user,
             std::make_shared<::forms::WipedText>(std::optional<QString>(_password)),
             nullptr,
             _keyId};
    if (v.ssh.proxy) {
        v.proxyPassword = std::make_shared<::forms::WipedText>(v.ssh.proxy->password);
        if (v.ssh.proxy->password) ::forms::WipedText::wipe(*v.ssh.proxy->password);
        v.ssh.proxy->password.reset();
    }
    return v;
}

void GroupForm::restore(const Values &v)
{
    _label = v.label;
    _environment = v.environment;
    _parentId = v.parentId;
    _ssh = v.ssh.copy();
    if (_ssh.proxy && v.proxyPassword) _ssh.proxy->password = v.proxyPassword->text();
    _loginId = v.loginId;
    _user = v.user;
    _password = v.password ? v.password->text().value_or(QString()) : QString();
    _keyId = v.keyId;
}

QString GroupForm::print() const
{
    vault::Json list = vault::Json::array();
    const auto opt = [](const std::optional<QString> &s) {
        return s ? vault::Json(s->toStdString()) : vault::Json(nullptr);
    };
    list.push_back(_label.toStdString());
    list.push_back(opt(_environment));
    list.push_back(opt(_parentId));
    list.push_back(_ssh.toJson());
    list.push_back(opt(_loginId));
    list.push_back(_user.toStdString());
    list.push_back(_password.toStdString());
    list.push_back(opt(_keyId));
    return QString::fromStdString(list.dump());
}

void GroupForm::touched()
{
    // A new or unsaved edit holds the sheet: closing it asks first.
    QPointer<GroupForm> self(this);
    _hold->set(_edited && !autoSaver(), [self](SheetHolds::Answer answer) {
        if (!self) return answer(true);
        // The question the phone forms share.
        [](QCoro::Task<bool> ask, SheetHolds::Answer answer) -> QCoro::Task<void> {
            answer(co_await ask);
        }(ServerForm::confirmDiscard(self, self->_vault.language()), std::move(answer));
    });
    watchForm();
}

void GroupForm::edit(const std::function<void()> &change)
{
    change();
    _edited = true;
    rebuild();
    touched();
}

std::shared_ptr<vault::Identity> GroupForm::inheritedLogin() const
{
    if (_vault.data().identity(_loginId) || !_user.isEmpty() || !_password.isEmpty() || _keyId) return nullptr;
    return vault::Inherited(_vault.data(), _parentId).login();
}

std::vector<std::shared_ptr<vault::Host>> GroupForm::hosts() const
{
    std::vector<std::shared_ptr<vault::Host>> out;
    if (!_group) return out;
    for (const auto &host : _vault.data().hosts)
        if (host->groupId == _group->id && (!host->address.isEmpty() || host->protocol == vault::HostProtocol::serial))
            out.push_back(host);
    return out;
}

QStringList GroupForm::hiddenChanges() const
{
    return ::forms::FormMore::hiddenChanges(_vault.language(), _ssh, _environment);
}

bool GroupForm::apply(bool quiet)
{
    vault::AppData &data = _vault.data();
    // 1. Ports.
    const bool proxyPortBad = _ssh.proxy && _ssh.proxy->kind != vault::ProxyKind::none && !portOk(_ssh.proxy->port);
    if (!portOk(_ssh.port) || proxyPortBad) {
        if (!quiet) PhoneDialogs::showMessage(this, _t.t("port"), _t.t("portRange"));
        return false;
    }
    // 2. Name: an untouched new form passes, and its blank group is dropped below.
    if (_label.trimmed().isEmpty() && (_group || _edited)) {
        if (!quiet) PhoneDialogs::showMessage(this, _t.t("name"), _t.t("required"));
        return false;
    }
    // 3. The target.
    GroupPtr target = _group;
    const bool isNew = !target;
    if (isNew) {
        target = std::make_shared<vault::HostGroup>();
        target->vaultId = _screenVaultId;
    }
    // 4.
    target->label = _label.trimmed();
    target->environment = _environment;
    target->parentId = _parentId;
    // 5. Settings field by field; the login and the automatic commands are not the form's.
    vault::SshSettings &s = target->ssh;
    s.port = _ssh.port;
    s.agentForwarding = _ssh.agentForwarding;
    s.agentAllKeys = _ssh.agentAllKeys;
    s.agentConfirm = _ssh.agentConfirm;
    s.keepaliveSecs = _ssh.keepaliveSecs;
    s.useMosh = _ssh.useMosh;
    s.moshCommand = _ssh.moshCommand;
    s.moshPredict = _ssh.moshPredict;
    s.charset = _ssh.charset;
    s.termType = _ssh.termType;
    s.kex = _ssh.kex;
    s.chainHostIds = _ssh.chainHostIds;
    s.startupSnippetId = _ssh.startupSnippetId;
    s.themeName = _ssh.themeName;
    s.env = _ssh.env;
    s.codeAgent = _ssh.codeAgent;
    s.codeAgentDir = _ssh.codeAgentDir;
    s.proxy = _ssh.proxy && _ssh.proxy->usable() ? _ssh.proxy : std::nullopt;
    // 6. The login.
    const auto saved = data.identity(_loginId);
    if (saved && saved->isVisible) {
        const auto current = data.identity(s.identityId);
        if (current && !current->isVisible && current->id != saved->id) data.remove(current);
        s.identityId = saved->id;
    } else {
        auto own = data.identity(s.identityId);
        if (own && own->isVisible) {
            s.identityId.reset();
            own.reset();
        }
        if (!own && (!_user.trimmed().isEmpty() || !_password.isEmpty() || _keyId)) {
            own = std::make_shared<vault::Identity>();
            own->vaultId = target->vaultId;
            data.add(own);
            s.identityId = own->id;
        }
        if (own) {
            own->username = _user.trimmed();
            own->password = _password.isEmpty() ? std::nullopt : std::optional<QString>(_password);
            own->keyId = _keyId;
        }
    }
    // 7.-9.
    if (isNew) {
        data.add(target);
        _group = target;
    }
    data.changed();
    data.discardBlankEntries();
    if (isNew && !data.group(target->id)) _group.reset();
    _look.setTheme(_look.theme());
    return true;
}

FittedSheet *GroupForm::sheet() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *fitted = qobject_cast<FittedSheet *>(w)) return fitted;
    return nullptr;
}

void GroupForm::closeSheet()
{
    _hold->set(false);
    if (FittedSheet *fitted = sheet()) fitted->close();
    else if (PhoneNavigator *navigator = PhoneNavigator::of(this)) navigator->pop();
}

void GroupForm::done()
{
    bool ok = false;
    if (vault::AutoSaver *saver = autoSaver()) ok = saver->flush();
    if (!ok) ok = apply(false);
    if (!ok) return;
    Haptic::success();
    closeSheet();
}

void GroupForm::cancel()
{
    // The sheet's hold asks before edits are dropped.
    if (FittedSheet *fitted = sheet()) fitted->close();
    else if (PhoneNavigator *navigator = PhoneNavigator::of(this)) navigator->pop();
}

vault::ItemList<vault::HostGroup> GroupForm::parentChoices() const
{
    if (_group) return ::forms::parentChoices(_vault.data(), *_group);
    // A new group is in no tree yet: every group of its vault may hold it.
    vault::HostGroup fresh;
    fresh.vaultId = vaultId();
    return ::forms::parentChoices(_vault.data(), fresh);
}

QWidget *GroupForm::makeBar()
{
    return formSheetBar(this, &GroupForm::done, &GroupForm::cancel,
                        {.autoSavingTitle = _t.t("editGroup"),
                         .title = _group ? _t.t("editGroup") : _t.t("newGroup"),
                         .doneLabel = _t.t("done"),
                         .cancelLabel = _t.t("cancel"),
                         .keyStem = QStringLiteral("group")});
}

QWidget *GroupForm::makeFooter()
{
    if (!_group) return nullptr;
    QPointer<GroupForm> self(this);
    const bool canConnect = !hosts().empty();
    auto *button = new PhoneButton(
        _t.t("connectAll"),
        canConnect ? std::function<void()>([self] {
            if (!self) return;
            self->connectAll();
        })
                   : std::function<void()>(),
        PhoneButton::Options{.icon = kit::AnyIcon::Source(icons::play), .key = QStringLiteral("group-connect-all")});
    FormActionLink *link = nullptr;
    if (hosts::sharingReachable(_vault.data())) {
        link = new FormActionLink(_t.t("shareTeam"), [self] {
            if (!self) return;
            self->share();
        });
        link->setObjectName(QStringLiteral("group-share"));
    }
    return new FormActionBar(button, link);
}

std::vector<QWidget *> GroupForm::build()
{
    std::vector<QWidget *> sections;
    QPointer<GroupForm> self(this);
    vault::AppData &data = _vault.data();
    const vault::Inherited inherited(data, _parentId);
    const auto parent = data.group(_parentId);
    const auto chosenLogin = data.identity(_loginId);
    const auto login = inheritedLogin();
    const QString language = _vault.language();
    const auto valueRow = [](const QString &label, const QString &value, const QString &key,
                             std::function<void()> onTap) {
        return new ValueRow(label, {.value = value, .onTap = std::move(onTap), .key = key});
    };
    const auto editText = [self](std::function<void(const QString &)> store) {
        return [self, store](const QString &text) {
            if (!self) return;
            store(text);
            self->_edited = true;
            self->touched();
        };
    };

    // Name and parent.
    QString footer = _t.t("groupFooter");
    if (_parentId) footer += QLatin1Char(' ') + _t.t("groupFooterParent");
    std::vector<QWidget *> first;
    first.push_back(
        new FieldRow(_t.t("name"), _label, editText([this](const QString &t) { _label = t; }),
                     {.placeholder = _t.t("required"), .autofocus = !_group, .key = QStringLiteral("group-name")}));
    const QString parentLabel = parent ? (parent->label.isEmpty() ? _t.t("newGroup") : parent->label) : _t.t("none");
    first.push_back(valueRow(_t.t("parentGroup"), parentLabel, QStringLiteral("group-parent"), [self] {
        if (!self) return;
        std::vector<Option> options;
        options.push_back({QString(), self->_t.t("none"), nullptr, QStringLiteral("parent-none")});
        for (const auto &g : self->parentChoices())
            options.push_back({g->id, g->label.isEmpty() ? self->_t.t("newGroup") : g->label, nullptr,
                               QStringLiteral("parent-") + g->id});
        auto *page = new OptionsPage(
            self->_t.t("parentGroup"), QVariant(self->_parentId.value_or(QString())), std::move(options),
            [self](const QVariant &value) {
                if (!self) return;
                const QString id = value.toString();
                self->edit([&] { self->_parentId = id.isEmpty() ? std::nullopt : std::optional<QString>(id); });
            },
            self->_t.t("back"));
        if (PhoneNavigator *n = PhoneNavigator::of(self)) n->push(page);
    }));
    sections.push_back(new Section(first, {.footer = footer}));

    // The login.
    std::vector<QWidget *> loginRows;
    const auto inheritedPort = inherited.port();
    loginRows.push_back(new FieldRow(
        _t.t("port"), _ssh.port ? QString::number(*_ssh.port) : QString(),
        editText([this](const QString &t) { _ssh.port = ::forms::ConnectionFields::portFromText(t); }),
        {.placeholder = inheritedPort ? _t.fromGroup(QString::number(*inheritedPort)) : QStringLiteral("22"),
         .keyboard = FieldRow::Keyboard::number,
         .key = QStringLiteral("group-port")}));
    if (!chosenLogin) {
        const bool hadUser = !_user.isEmpty();
        loginRows.push_back(new FieldRow(
            _t.t("user"), _user,
            [self, hadUser](const QString &t) {
                if (!self) return;
                self->_user = t;
                self->_edited = true;
                self->touched();
                // The key row's inherited value comes and goes with an own user name.
                if (hadUser != !t.isEmpty()) self->rebuild();
            },
            {.placeholder = login && !login->username.isEmpty() ? _t.fromGroup(login->username) : _t.t("optional"),
             .key = QStringLiteral("group-username")}));
        const bool hadPassword = !_password.isEmpty();
        loginRows.push_back(
            new FieldRow(_t.t("password"), _password,
                         [self, hadPassword](const QString &t) {
                             if (!self) return;
                             self->_password = t;
                             self->_edited = true;
                             self->touched();
                             if (hadPassword != !t.isEmpty()) self->rebuild();
                         },
                         {.trailing = passwordPicker().filled()
                              ? generatePasswordButton(
                                    QStringLiteral("group-password-generate"),
                                    [self](const QString &p) {
                                        if (self) self->edit([&] { self->_password = p; });
                                    },
                                    [](QWidget *context, std::function<void(std::optional<QString>)> picked) {
                                        if (auto *p = passwordPicker().get()) p->pick(context, std::move(picked));
                                    })
                              : nullptr,
                          .placeholder = _t.t("optional"),
                          .secret = true,
                          .key = QStringLiteral("group-password")}));
    } else {
        loginRows.push_back(new ValueRow(
            _t.t("user"),
            {.value = chosenLogin->username, .chevron = false, .key = QStringLiteral("group-saved-user")}));
    }
    QString keyValue;
    if (chosenLogin) keyValue = vault::HostSettings::loginTitle(*chosenLogin);
    else if (_keyId) keyValue = keyName(data, language, _keyId);
    else keyValue = ::forms::HostFormParts::noKeyLabel(language, data, login);
    loginRows.push_back(
        valueRow(chosenLogin ? _t.t("savedLogin") : _t.t("key"), keyValue, QStringLiteral("group-key"), [self] {
            if (!self) return;
            KeyChoice c;
            c.inherited = self->inheritedLogin();
            c.keyMode = true;
            c.ownLogin = !c.inherited &&
                (self->_vault.data().identity(self->_loginId) || !self->_user.isEmpty() || !self->_password.isEmpty() ||
                 self->_keyId);
            c.vaultId = self->vaultId();
            c.keyId = self->_keyId;
            c.loginId = self->_loginId;
            pickKey(
                self, self->_vault, c,
                [self](std::optional<QString> key) {
                    if (self)
                        self->edit([&] {
                            self->_loginId.reset();
                            self->_keyId = key;
                        });
                },
                [self](QString loginId) {
                    if (self) self->edit([&] { self->_loginId = loginId; });
                });
        }));
    sections.push_back(
        new Section(loginRows, {.footer = chosenLogin ? _t.t("savedLoginsFooter") : _t.t("loginFooter")}));

    // More.
    const bool open = appdata::DevicePrefs::shared().groupFormMore;
    auto *more = new MoreRow(open, open ? QStringList() : hiddenChanges(), [self] {
        if (!self) return;
        ::forms::FormMore::setFormMoreOpen(!appdata::DevicePrefs::shared().groupFormMore, true);
        self->rebuild();
    });
    more->setObjectName(QStringLiteral("group-advanced"));
    sections.push_back(new Section({more}, {}));
    if (open) {
        for (QWidget *s : moreSections()) sections.push_back(s);
    }
    return sections;
}

} // namespace mobile::forms

namespace mobile::forms {

namespace { } // namespace

std::vector<QWidget *> GroupForm::moreSections()
{
    std::vector<QWidget *> sections;
    QPointer<GroupForm> self(this);
    vault::AppData &data = _vault.data();
    const vault::Inherited inherited(data, _parentId);
    const QString language = _vault.language();
    const OptionPick pick = [self](const QString &title, const QVariant &current, std::vector<Option> list,
                                   std::function<void(const QVariant &)> write, const QString &footer) {
        if (!self) return;
        auto *page = new OptionsPage(
            title, current, std::move(list),
            [self, write](const QVariant &v) {
                if (self) self->edit([&] { write(v); });
            },
            self->_t.t("back"), footer);
        if (PhoneNavigator *n = PhoneNavigator::of(self)) n->push(page);
        else delete page;
    };
    const auto push = [self](QWidget *page) {
        if (!self) return;
        if (PhoneNavigator *n = PhoneNavigator::of(self)) n->push(page);
        else delete page;
    };
    const auto valueRow = [](const QString &label, const QString &value, const QString &key,
                             std::function<void()> onTap, QWidget *valueView = nullptr) {
        return new ValueRow(label,
                            {.value = valueView ? std::nullopt : std::optional<QString>(value),
                             .valueView = valueView,
                             .onTap = std::move(onTap),
                             .key = key});
    };
    // An options page whose choice is stored through the form's edit.
    const auto options = [self, push](const QString &title, const QVariant &current, std::vector<Option> list,
                                      std::function<void(const QVariant &)> store, const QString &footer = {}) {
        if (!self) return;
        push(new OptionsPage(
            title, current, std::move(list),
            [self, store](const QVariant &v) {
                if (self) self->edit([&] { store(v); });
            },
            self->_t.t("back"), footer));
    };
    const QString followMark = QStringLiteral("\x01follow");

    // Connection.
    const auto inheritedMosh = inherited.useMosh();
    const bool moshOn = _ssh.useMosh.value_or(inheritedMosh.value_or(false));
    const QString moshFollow = ::forms::ConnectionFields::followLabel(_vault.language(), inheritedMosh);
    std::vector<QWidget *> connection;
    connection.push_back(valueRow(
        _t.t("mosh"), _ssh.useMosh ? ::forms::ConnectionFields::onOff(language, _ssh.useMosh) : moshFollow,
        QStringLiteral("group-mosh"), [self, options, moshFollow, followMark] {
            if (!self) return;
            const auto &m = self->_ssh.useMosh;
            options(
                self->_t.t("mosh"),
                m ? QVariant(*m ? QStringLiteral("on") : QStringLiteral("off")) : QVariant(followMark),
                {{followMark, moshFollow, nullptr, QStringLiteral("mosh-follow")},
                 {QStringLiteral("on"), self->_t.t("on"), nullptr, QStringLiteral("mosh-on")},
                 {QStringLiteral("off"), self->_t.t("off"), nullptr, QStringLiteral("mosh-off")}},
                [self, followMark](const QVariant &v) {
                    const QString s = v.toString();
                    self->_ssh.useMosh = s == followMark ? std::nullopt : std::optional<bool>(s == QLatin1String("on"));
                },
                self->_t.t("moshFooter"));
        }));
    if (moshOn)
        connection.push_back(
            new FieldRow(_t.t("moshCommand"), _ssh.moshCommand.value_or(QString()),
                         [self](const QString &t) {
                             if (!self) return;
                             self->_ssh.moshCommand = t.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(t);
                             self->_edited = true;
                             self->touched();
                         },
                         {.placeholder = inherited.moshCommand().value_or(QStringLiteral("mosh-server")),
                          .monospace = true,
                          .key = QStringLiteral("group-mosh-command")}));
    if (moshOn)
        connection.push_back(
            OptionRows::predictRow(language, QStringLiteral("group"), _ssh, inherited.moshPredict(), pick));
    const int deviceKeepalive = appdata::DevicePrefs::shared().keepaliveSecs;
    const auto inheritedKeepalive = inherited.keepaliveSecs();
    connection.push_back(valueRow(
        _t.t("keepalive"), app::keepaliveChoiceName(language, _ssh.keepaliveSecs, inheritedKeepalive, deviceKeepalive),
        QStringLiteral("group-keepalive"), [self, options, followMark, inheritedKeepalive, deviceKeepalive, language] {
            if (!self) return;
            std::vector<Option> list{
                {followMark, app::keepaliveChoiceName(language, std::nullopt, inheritedKeepalive, deviceKeepalive),
                 nullptr, QStringLiteral("keepalive-follow")}};
            for (int secs : {0, 5, 15, 30, 60, 120})
                list.push_back({secs, app::keepaliveChoiceName(language, secs, inheritedKeepalive, deviceKeepalive),
                                nullptr, QStringLiteral("keepalive-%1").arg(secs)});
            const auto &k = self->_ssh.keepaliveSecs;
            options(
                self->_t.t("keepalive"), k ? QVariant(*k) : QVariant(followMark), std::move(list),
                [self, followMark](const QVariant &v) {
                    self->_ssh.keepaliveSecs = v.toString() == followMark ? std::nullopt
                                                                          : std::optional<int>(v.toInt());
                },
                self->_t.t("keepaliveFooter"));
        }));
    sections.push_back(
        new Section(connection, {.header = _t.t("connection"), .footer = moshOn ? _t.t("moshFooter") : QString()}));

    // Login.
    const AgentPage::Inherited agentGroups{inherited.agentForwarding(), inherited.agentAllKeys(),
                                           inherited.agentConfirm()};
    const bool forwarding = _ssh.agentForwarding.value_or(agentGroups.forwarding.value_or(false));
    const QString agentValue = HostSettingsPages::agentSummary(language, _ssh, inherited);
    sections.push_back(
        new Section({valueRow(_t.t("agentTitle"), agentValue, QStringLiteral("group-agent"),
                              [self, push, agentGroups] {
                                  if (!self) return;
                                  push(new AgentPage(self->_vault.language(), self->_ssh, agentGroups, [self] {
                                      if (self) self->edit([] {});
                                  }));
                              })},
                    {.header = _t.t("login"), .footer = forwarding ? _t.t("agentFooter") : QString()}));

    // Network and jumps.
    const auto inheritedChain = inherited.chain();
    const QString chainValue = HostSettingsPages::chainSummary(language, data, _ssh.chainHostIds, inheritedChain);
    const auto inheritedProxy = inherited.proxy();
    const QString proxyValue = HostSettingsPages::proxyRowSummary(language, _ssh, inherited);
    sections.push_back(
        new Section({valueRow(_t.t("jumpServers"), chainValue, QStringLiteral("group-jump"),
                              [self, push, inheritedChain] {
                                  if (!self) return;
                                  push(new ChainPage(
                                      self->_vault.data(), self->_vault.language(), self->_ssh.chainHostIds,
                                      inheritedChain, QString(), self->vaultId(),
                                      [self](std::optional<QStringList> chain) {
                                          if (self) self->edit([&] { self->_ssh.chainHostIds = chain; });
                                      },
                                      ChainPage::checkFor(self->_vault.data(), QString(), self->_vault.language())));
                              }),
                     valueRow(_t.t("proxy"), proxyValue, QStringLiteral("group-proxy"),
                              [self, push, inheritedProxy] {
                                  if (!self) return;
                                  push(new ProxyPage(self->_vault.language(), self->_ssh, inheritedProxy, [self] {
                                      if (!self) return;
                                      self->_edited = true;
                                      self->rebuild();
                                      self->touched();
                                  }));
                              }),
                     OptionRows::kexRow(language, QStringLiteral("group"), _ssh, inherited.kex(), pick)},
                    {.header = _t.t("network")}));

    // Terminal.
    const auto inheritedTheme = inherited.themeName();
    const auto pickTheme = [self, inheritedTheme] {
        if (!self) return;
        HostSettingsPages::pushThemePicker(
            self, self->_services, inheritedTheme,
            [self](std::optional<QString> name) {
                if (self) self->edit([&] { self->_ssh.themeName = name; });
            },
            self->_ssh.themeName);
    };
    const QString themeValue = _ssh.themeName ? ThemeStrip::cardName(*_ssh.themeName)
        : inheritedTheme                      ? _t.fromGroup(ThemeStrip::cardName(*inheritedTheme))
                                              : _t.t("appTheme");
    sections.push_back(
        new Section({valueRow(_t.t("theme"), themeValue, QStringLiteral("group-theme"), pickTheme),
                     new ThemeStrip(
                         _services, _ssh.themeName, inheritedTheme,
                         [self](std::optional<QString> name) {
                             if (self) self->edit([&] { self->_ssh.themeName = name; });
                         },
                         pickTheme, QStringLiteral("group")),
                     OptionRows::charsetRow(language, QStringLiteral("group"), _ssh, inherited.charset(), pick, false),
                     OptionRows::termTypeRow(language, QStringLiteral("group"), _ssh, inherited.termType(), pick)},
                    {.header = _t.t("terminal")}));

    // At startup.
    const auto inheritedSnippet = inherited.startup();
    const QString startupValue = HostSettingsPages::startupSummary(language, data, _ssh.startupSnippetId,
                                                                   inheritedSnippet);
    const vault::EnvVars inheritedEnv = inherited.env();
    const QString envValue = HostSettingsPages::envSummary(language, _ssh.env, inheritedEnv);
    std::vector<QWidget *> startup;
    startup.push_back(
        valueRow(_t.t("startupCommand"), startupValue, QStringLiteral("group-startup"), [self, inheritedSnippet] {
            if (!self) return;
            HostSettingsPages::pushStartupPicker(
                self, self->_vault, inheritedSnippet,
                [self](std::optional<QString> id) {
                    if (self) self->edit([&] { self->_ssh.startupSnippetId = id; });
                },
                self->_ssh.startupSnippetId, self->vaultId());
        }));
    startup.push_back(valueRow(_t.t("envTitle"), envValue, QStringLiteral("group-env"), [self, push, inheritedEnv] {
        if (!self) return;
        push(new EnvPage(self->_vault.language(), self->_ssh.env, inheritedEnv,
                         [self](std::optional<vault::EnvVars> env) {
                             if (self) self->edit([&] { self->_ssh.env = env; });
                         }));
    }));
    startup.push_back(OptionRows::codeAgentRow(language, QStringLiteral("group"), _ssh, inherited.codeAgent(), pick));
    const auto agent = _ssh.codeAgent ? _ssh.codeAgent : inherited.codeAgent();
    const bool agentChosen = agent && *agent != QLatin1String("none");
    if (agentChosen) {
        const auto inheritedDir = inherited.codeAgentDir();
        startup.push_back(new FieldRow(_t.t("folder"), _ssh.codeAgentDir.value_or(QString()),
                                       [self](const QString &t) {
                                           if (!self) return;
                                           const QString trimmed = t.trimmed();
                                           self->_ssh.codeAgentDir = trimmed.isEmpty()
                                               ? std::nullopt
                                               : std::optional<QString>(trimmed);
                                           self->_edited = true;
                                           self->touched();
                                       },
                                       {.placeholder = inheritedDir ? _t.fromGroup(*inheritedDir) : _t.t("homeFolder"),
                                        .monospace = true,
                                        .key = QStringLiteral("group-code-agent-dir")}));
    }
    sections.push_back(new Section(startup, {.header = _t.t("atStartup")}));

    // Organization.
    const Environment shown = environmentFromTag(_environment);
    const auto inheritedTag = inherited.environment();
    const Environment inheritedEnvironment = environmentFromTag(inheritedTag);
    const QString followLabel = inheritedEnvironment == Environment::none
        ? _t.t("none")
        : _t.fromGroup(environmentLabel(inheritedEnvironment, _t));
    QWidget *pill = shown != Environment::none ? new EnvironmentPill(shown) : nullptr;
    sections.push_back(new Section(
        {valueRow(
            _t.t("environment"), followLabel, QStringLiteral("group-environment"),
            [self, options, followMark, followLabel, inheritedEnvironment] {
                if (!self) return;
                std::vector<Option> list{
                    {followMark, followLabel,
                     new EnvironmentSquare(inheritedEnvironment, 28, kit::AnyIcon::Source(icons::server)),
                     QStringLiteral("env-none")}};
                for (const auto &[e, name] :
                     {std::pair{Environment::production, "production"}, std::pair{Environment::staging, "staging"},
                      std::pair{Environment::development, "development"}})
                    list.push_back({QString::fromLatin1(name), environmentLabel(e, self->_t),
                                    new EnvironmentSquare(e, 28, kit::AnyIcon::Source(icons::server)),
                                    QStringLiteral("env-") + QString::fromLatin1(name)});
                const bool own = environmentFromTag(self->_environment) != Environment::none;
                options(self->_t.t("environment"), own ? QVariant(*self->_environment) : QVariant(followMark),
                        std::move(list), [self, followMark](const QVariant &v) {
                            const QString s = v.toString();
                            self->_environment = s == followMark ? std::nullopt : std::optional<QString>(s);
                        });
            },
            pill)},
        {.header = _t.t("organization")}));

    if (_group) {
        // The destructive action: its text in the danger colour.
        Tile::Parts parts;
        parts.title = new TextBlock(_t.t("deleteGroup"), Ws::body, Ws::danger, 1);
        parts.onTap = [self] {
            if (self) self->deleteGroup();
        };
        parts.key = QStringLiteral("group-delete");
        auto *remove = new Tile(std::move(parts));
        sections.push_back(new Section({remove}, {}));
    }
    return sections;
}

bool GroupForm::saveFirst()
{
    if (vault::AutoSaver *saver = autoSaver(); saver && saver->flush()) return true;
    return apply(false);
}

void GroupForm::deleteGroup()
{
    QPointer<GroupForm> self(this);
    const GroupPtr group = _group;
    if (!group) return;
    const QString message = _t.t("deleteGroupText", {{QStringLiteral("name"), group->label}});
    [](QPointer<GroupForm> self, GroupPtr group, QCoro::Task<bool> ask) -> QCoro::Task<void> {
        const bool yes = co_await ask;
        if (!self || !yes) co_return;
        // Nothing of the form is written: the group goes as it is stored; its servers stay.
        self->dispose();
        self->_hold->set(false);
        if (self->_vault.data().group(group->id)) self->_vault.data().trash<vault::HostGroup>(group);
        if (FittedSheet *fitted = self->sheet()) fitted->close();
    }(self, group, PhoneDialogs::confirmRemove(this, _t.t("deleteGroup"), message));
}

void GroupForm::connectAll()
{
    if (!saveFirst()) return;
    const auto list = hosts();
    if (list.empty()) return;
    Haptic::light();
    app::SessionTabs &tabs = _tabs;
    app::Openers &openers = _openers;
    QPointer<QWidget> context = sheet() ? sheet()->parentWidget() : parentWidget();
    closeSheet();
    const size_t before = tabs.tabs().size();
    for (const auto &host : list) openers.connect(host);
    if (tabs.tabs().size() <= before) return;
    app::TerminalTab *first = tabs.tabs()[before].get();
    if (auto *terminal = hosts::terminalOpening().get(); terminal && context) terminal->open(context, tabs, first);
}

void GroupForm::share()
{
    if (!saveFirst() || !_group) return;
    QPointer<GroupForm> self(this);
    const GroupPtr group = _group;
    const auto openTeam = [self] {
        if (!self) return;
        if (auto *team = hosts::teamPage().get()) team->open(self, self->_services);
    };
    const auto move = [self, group] {
        if (!self) return;
        if (auto *transfer = hosts::vaultTransfer().get())
            transfer->transfer(self, self->_vault, {.groupIds = {group->id}}, group->vaultId);
    };
    ::forms::FormMore::shareWithTeam(_vault.data(), openTeam, move);
}

} // namespace mobile::forms
