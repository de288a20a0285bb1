#include "app/forms/GroupForm.h"

#include "app/forms/ChainEditor.h"
#include "app/forms/ConnectionBuilders.h"
#include "app/forms/DeskParts.h"
#include "app/forms/DeskTexts.h"
#include "app/forms/EnvEditor.h"
#include "app/forms/FieldParts.h"
#include "app/forms/HostForm.h"
#include "app/forms/ProxyFields.h"
#include "app/forms/ServerEdit.h"
#include "app/forms/ThemeChoices.h"
#include "app/forms/service/FormMore.h"
#include "app/forms/service/ParentChoices.h"
#include "app/kit/AutoSaveSecret.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/Inspector.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Inherited.h"

#include <QPointer>

namespace forms {

namespace {

constexpr char32_t kPlayGlyph = 0xe037, kGroupGlyph = 0xe7ef, kFolderGlyph = 0xe2c7;

} // namespace

GroupForm::GroupForm(hosts::PageServices services, ServerEdit &edit, hosts::FormActions actions)
    : DeskForm(services, edit, std::move(actions))
{
    setObjectName(QStringLiteral("group-form-") + edit.itemId());
    build();
    if (_edit.workingGroup()->label.isEmpty() && _name) focusSoon(_name);
}

GroupForm::~GroupForm() { dispose(); }

QString GroupForm::title() const
{
    const QString label = _edit.workingGroup()->label;
    return label.isEmpty() ? DeskTexts(language()).t("newGroup") : label;
}

QString GroupForm::subtitle() const
{
    if (_edit.isNew()) return {};
    return DeskTexts(language()).count("servers", qint64(members().size()));
}

std::vector<std::shared_ptr<vault::Host>> GroupForm::members() const
{
    std::vector<std::shared_ptr<vault::Host>> out;
    for (const auto &h : _vault.data().hosts)
        if (h->groupId == _edit.workingGroup()->id) out.push_back(h);
    return out;
}

void GroupForm::refreshFields()
{
    const QString lang = language();
    if (_name) _name->setError(_edit.nameError(lang).value_or(QString()));
    if (_port) _port->setError(_edit.portError(lang).value_or(QString()));
}

std::vector<QWidget *> GroupForm::moreSections()
{
    const QString lang = language();
    const DeskTexts t(lang);
    vault::HostGroup &g = *_edit.workingGroup();
    vault::SshSettings &ssh = g.ssh;
    const vault::Inherited inherited(_vault.data(), g.parentId);
    const bool mosh = moshInEffect(ssh, inherited.useMosh());
    QPointer<GroupForm> self(this);
    const Changed changedFn = [self] {
        if (self) self->changed();
    };
    const QString prefix = QStringLiteral("group");
    std::vector<QWidget *> sections;

    std::vector<QWidget *> connection;
    FieldList moshList = moshFields(lang, ssh, inherited.moshCommand(), inherited.useMosh(), inherited.moshPredict(),
                                    changedFn, prefix);
    const int deviceDefault = appdata::DevicePrefs::shared().keepaliveSecs;
    const auto inheritedKeep = inherited.keepaliveSecs();
    auto keepName = [&](std::optional<int> value) -> QString {
        if (!value) {
            if (inheritedKeep)
                return t.t(
                    "fromGroup",
                    {{QStringLiteral("value"),
                      *inheritedKeep < 1 ? t.t("off")
                                         : t.t("seconds", {{QStringLiteral("n"), QString::number(*inheritedKeep)}})}});
            return deviceDefault < 1 ? t.t("keepDefaultOff")
                                     : t.t("keepDefault", {{QStringLiteral("n"), QString::number(deviceDefault)}});
        }
        return *value == 0 ? t.t("off") : t.t("seconds", {{QStringLiteral("n"), QString::number(*value)}});
    };
    QList<kit::Choice::Option> keeps{{QVariant(), keepName(std::nullopt)}};
    for (int s : {0, 5, 15, 30, 60, 120}) keeps.append({s, keepName(s)});
    auto *keepalive = new kit::Choice(t.t("keepalive"), ssh.keepaliveSecs ? QVariant(*ssh.keepaliveSecs) : QVariant(),
                                      keeps, [self](const QVariant &value) {
                                          if (!self) return;
                                          self->_edit.ssh().keepaliveSecs = value.isValid()
                                              ? std::optional<int>(value.toInt())
                                              : std::nullopt;
                                          self->changed();
                                      });
    keepalive->setObjectName(QStringLiteral("group-keepalive"));
    connection.push_back(sideBySide({moshList.front(), keepalive}));
    if (mosh)
        for (std::size_t i = 1; i < moshList.size(); ++i) connection.push_back(moshList[i]);
    sections.push_back(new kit::InspectorSection(t.t("secConnection"), connection));

    sections.push_back(
        new kit::InspectorSection(t.t("secLogin"),
                                  agentFields(lang, ssh, inherited.agentAllKeys(), inherited.agentConfirm(),
                                              inherited.agentForwarding(), changedFn, prefix)));

    std::vector<QWidget *> network;
    network.push_back(new ChainEditor(
        lang, _vault, ssh.chainHostIds, inherited.chain(),
        [self](std::optional<QStringList> chain) {
            if (!self) return;
            self->_edit.ssh().chainHostIds = std::move(chain);
            self->changed();
        },
        nullptr, g.vaultId));
    network.push_back(proxyFields(lang, ssh, inherited.proxy(), prefix, g.id, [self] {
        if (self) self->fieldsChanged();
    }));
    FieldList kex = terminalTypeFields(lang, ssh, inherited.kex(), inherited.termType(), changedFn, prefix, true);
    for (std::size_t i = 2; i < kex.size(); ++i) network.push_back(kex[i]);
    for (std::size_t i = 0; i < 2 && i < kex.size(); ++i) kex[i]->deleteLater();
    sections.push_back(new kit::InspectorSection(t.t("secNetwork"), network));

    std::vector<QWidget *> terminalRows;
    auto pickTheme = [self](std::optional<QString> name) {
        if (!self) return;
        self->_edit.ssh().themeName = name;
        self->changed();
    };
    terminalRows.push_back(themeChoice(lang, _look, inherited.themeName(), pickTheme, ssh.themeName));
    terminalRows.push_back(new ThemeCards(lang, _look, ssh.themeName, inherited.themeName(), pickTheme, prefix));
    FieldList charset = charsetFields(lang, ssh, inherited.charset(), false, changedFn, prefix);
    terminalRows.push_back(charset.front());
    for (std::size_t i = 1; i < charset.size(); ++i) charset[i]->deleteLater();
    FieldList term = terminalTypeFields(lang, ssh, inherited.kex(), inherited.termType(), changedFn, prefix, false);
    terminalRows.push_back(term.front());
    for (std::size_t i = 1; i < term.size(); ++i) term[i]->deleteLater();
    sections.push_back(new kit::InspectorSection(t.t("secTerminal"), terminalRows));

    std::vector<QWidget *> startup;
    startup.push_back(startupChoice(
        lang, _vault.data(), inherited.startup(),
        [self](std::optional<QString> id) {
            if (!self) return;
            self->_edit.ssh().startupSnippetId = id;
            self->changed();
        },
        ssh.startupSnippetId, g.vaultId));
    startup.push_back(envEditor(lang, g.id, ssh.env, inherited.env(), [self](std::optional<vault::EnvVars> env) {
        if (!self) return;
        self->_edit.ssh().env = std::move(env);
        self->fieldsChanged();
    }));
    for (QWidget *w : codeAgentFields(lang, ssh, inherited.codeAgent(), inherited.codeAgentDir(), changedFn, prefix))
        startup.push_back(w);
    sections.push_back(new kit::InspectorSection(t.t("secStartup"), startup));

    const auto inheritedEnv = inherited.environment();
    QList<kit::Choice::Option> environments{
        {QVariant(),
         inheritedEnv ? t.t("fromGroup", {{QStringLiteral("value"), t.t(inheritedEnv->toLatin1().constData())}})
                      : t.t("none")}};
    for (const char *e : {"production", "staging", "development"})
        environments.append({QString::fromLatin1(e), t.t(e)});
    auto *environment = new kit::Choice(t.t("environment"), optionalValue(g.environment), environments,
                                        [self](const QVariant &value) {
                                            if (!self) return;
                                            self->_edit.workingGroup()->environment = fromVariant(value);
                                            self->changed();
                                        });
    environment->setObjectName(QStringLiteral("group-environment"));
    sections.push_back(new kit::InspectorSection(t.t("secOrganization"), {environment}));

    if (!_edit.isNew() && _edit.group()) {
        const auto stored = _edit.group();
        auto *remove = new kit::FlatButton(t.t("deleteGroup"), nullptr, kit::FlatButton::tinted(&kit::T::danger));
        remove->setObjectName(QStringLiteral("group-remove"));
        remove->setOnPressed([self, stored] {
            if (!self) return;
            const DeskTexts texts(self->language());
            [](QPointer<GroupForm> form, std::shared_ptr<vault::HostGroup> group, QString title,
               QString message) -> QCoro::Task<void> {
                const bool sure = co_await kit::dialogs::confirmRemove(form->context(), title, message);
                if (!sure || !form) co_return;
                auto &data = form->_vault.data();
                // Members and direct subgroups stay, at the top level; the group remembers them.
                group->trashedHosts.clear();
                group->trashedGroups.clear();
                for (const auto &h : data.hosts)
                    if (h->groupId == group->id) {
                        group->trashedHosts << h->id;
                        h->groupId.reset();
                    }
                for (const auto &g : data.groups)
                    if (g->parentId == group->id) {
                        group->trashedGroups << g->id;
                        g->parentId.reset();
                    }
                data.trash(group);
                data.changed();
                if (form->_actions.removed) form->_actions.removed();
            }(self, stored, texts.t("deleteGroup"),
                                texts.t("deleteGroupText", {{QStringLiteral("name"), stored->label}}));
        });
        sections.push_back(new kit::InspectorSection(QString(), {remove}));
    }
    return sections;
}

void GroupForm::build()
{
    const QString lang = language();
    const DeskTexts t(lang);
    vault::HostGroup &g = *_edit.workingGroup();
    auto &data = _vault.data();
    const vault::Inherited inherited(data, g.parentId);
    QPointer<GroupForm> self(this);
    const auto savedLogin = _edit.savedLogin();
    const bool ownLogin = !_edit.identity().username.isEmpty() ||
        (_edit.identity().password && !_edit.identity().password->isEmpty()) || _edit.identity().keyId;
    const auto inheritedLogin = ownLogin || savedLogin ? nullptr : inherited.login();

    std::vector<QWidget *> rows;
    _name = textField(QStringLiteral("group-name"), t.t("name"), QString(), g.label,
                      [this](const QString &text) { _edit.workingGroup()->label = text; });
    _name->setError(_edit.nameError(lang).value_or(QString()));
    rows.push_back(_name);
    QList<kit::Choice::Option> parents{{QVariant(), t.t("none")}};
    for (const auto &p : parentChoices(data, g))
        parents.append({p->id, p->label.isEmpty() ? t.t("newGroup") : p->label});
    auto *parent = new kit::Choice(t.t("parentGroup"), optionalValue(g.parentId), parents, [self](const QVariant &v) {
        if (!self) return;
        self->_edit.workingGroup()->parentId = fromVariant(v);
        self->changed();
    });
    parent->setObjectName(QStringLiteral("group-parent"));
    rows.push_back(parent);
    _port = textField(
        QStringLiteral("group-port"), t.t("port"), QString::number(inherited.port().value_or(22)), _edit.portText(),
        [this](const QString &text) { _edit.setPort(text); }, true);
    _port->setFixedWidth(96);
    _port->setError(_edit.portError(lang).value_or(QString()));
    QWidget *user = nullptr;
    if (savedLogin) {
        user = keyed(new ReadOnlyLine(t.t("user"), savedLogin->username), QStringLiteral("group-saved-user"));
    } else {
        const QString hint = inheritedLogin && !inheritedLogin->username.isEmpty()
            ? t.t("fromGroup", {{QStringLiteral("value"), inheritedLogin->username}})
            : QString();
        user = textField(QStringLiteral("group-username"), t.t("user"), hint, _edit.identity().username,
                         [this](const QString &text) { _edit.identity().username = text; });
    }
    rows.push_back(sideBySide({_port, user}));
    if (!savedLogin) {
        auto *generate = iconButton(0xe8e8, t.t("generatePassword"), nullptr);
        generate->setObjectName(QStringLiteral("group-password-generate"));
        auto *password = textField(
            QStringLiteral("group-password"), t.t("password"), QString(), _edit.identity().password.value_or(QString()),
            [this](const QString &text) {
                _edit.identity().password = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
            },
            false, true, nullptr, generate);
        QPointer<kit::Field> holder(password);
        if (passwordGenerator().filled())
            generate->setOnPressed([self, holder] {
                if (!self || !passwordGenerator().get()) return;
                passwordGenerator().get()->pick(self->context(), [holder](std::optional<QString> picked) {
                    if (holder && picked) holder->setText(*picked);
                });
            });
        rows.push_back(new kit::AutoSaveSecret(password));
    }
    rows.push_back(loginChoice(lang, _edit, data, inheritedLogin, QStringLiteral("group-key"), true, [self] {
        if (self) self->changed();
    }));
    rows.push_back(note(t.t(savedLogin ? "savedLoginNote" : "groupLoginNote")));

    InspectorSetup setup;
    setup.icon = kFolderGlyph;
    const auto env = g.environment ? g.environment : inherited.environment();
    setup.accent = env == QLatin1String("production") ? &kit::T::production
        : env == QLatin1String("staging")             ? &kit::T::staging
        : env == QLatin1String("development")         ? &kit::T::development
                                                      : &kit::T::amber;
    setup.note = g.parentId ? t.t("groupNote") + QLatin1Char(' ') + t.t("groupNoteParent") : t.t("groupNote");
    setup.sections.push_back(new kit::InspectorSection(QString(), rows));
    const bool open = appdata::DevicePrefs::shared().groupFormMore;
    auto *more = new FormMoreBar(lang, open, FormMore::hiddenChanges(lang, g.ssh, g.environment), [self] {
        if (!self) return;
        FormMore::setFormMoreOpen(!appdata::DevicePrefs::shared().groupFormMore, true);
        self->rebuild();
    });
    more->setObjectName(QStringLiteral("group-advanced"));
    setup.sections.push_back(more);
    if (open)
        for (QWidget *section : moreSections()) setup.sections.push_back(section);
    {
        // Both are absent while the group is new; a first save brings them.
        const std::function<bool()> stored = [self] { return self && !self->_edit.isNew(); };
        setup.footer.push_back(
            FooterSpec{t.t("connectAll"),
                       kPlayGlyph,
                       QStringLiteral("group-connect-all"),
                       [self] {
                           if (!self) return;
                           for (const auto &h : self->members())
                               if (!h->address.isEmpty() || h->protocol == vault::HostProtocol::serial)
                                   self->_openers.connect(h);
                       },
                       [self] {
                           if (!self) return false;
                           for (const auto &h : self->members())
                               if (!h->address.isEmpty() || h->protocol == vault::HostProtocol::serial) return true;
                           return false;
                       },
                       {},
                       true,
                       stored});
        setup.footer.push_back(FooterSpec{t.t("share"),
                                          kGroupGlyph,
                                          QStringLiteral("group-share"),
                                          [self] {
                                              if (!self || !self->_edit.group()) return;
                                              const auto stored = self->_edit.group();
                                              self->shareItems({}, {stored->id}, stored->vaultId);
                                          },
                                          nullptr,
                                          {},
                                          false,
                                          stored});
    }
    show(std::move(setup));
}

} // namespace forms
