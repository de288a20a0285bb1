#include "app/forms/HostForm.h"

#include "app/connections/NearbyDialog.h"
#include "app/connections/RepeatedLogins.h"
#include "app/connections/service/LoginsTexts.h"
#include "app/forms/ChainEditor.h"
#include "app/forms/ConnectionBuilders.h"
#include "app/forms/DeskParts.h"
#include "app/forms/DeskTexts.h"
#include "app/forms/EnvEditor.h"
#include "app/forms/FieldParts.h"
#include "app/forms/ProxyFields.h"
#include "app/forms/SerialFields.h"
#include "app/forms/ServerEdit.h"
#include "app/forms/ThemeChoices.h"
#include "app/forms/service/ConnectionFields.h"
#include "app/forms/service/FormMore.h"
#include "app/forms/service/HostFormParts.h"
#include "app/kit/AutoSaveSecret.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/Inspector.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/ServerWatch.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/HostSettings.h"
#include "data/vault/Inherited.h"
#include "data/vault/OsChoice.h"
#include "data/vault/SshKey.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace forms {

namespace {

constexpr char32_t kPlay = 0xe037, kGroupIcon = 0xe7ef, kCable = 0xefe6, kRack = 0xe875, kShield = 0xe9e0,
                   kLayers = 0xe53b, kTrash = 0xe872, kRadar = 0xe8b6, kKeyIcon = 0xe73c, kPerson = 0xe7fd,
                   kPassword = 0xe8e8;

QString joinedTags(const QStringList &tags) { return tags.join(QStringLiteral(", ")); }

QStringList splitTags(const QString &text)
{
    QStringList out;
    for (const QString &part : text.split(QLatin1Char(',')))
        if (const QString t = part.trimmed(); !t.isEmpty()) out << t;
    return out;
}

// The token, not its colour now, so the inspector's accent follows a switch of theme.
kit::ColourRole environmentColour(const std::optional<QString> &environment)
{
    if (environment == QLatin1String("production")) return &kit::T::production;
    if (environment == QLatin1String("staging")) return &kit::T::staging;
    if (environment == QLatin1String("development")) return &kit::T::development;
    return &kit::T::amber;
}

} // namespace

QWidget *loginChoice(const QString &language, ServerEdit &edit, const vault::AppData &data,
                     const std::shared_ptr<vault::Identity> &inherited, const QString &key, bool keyMenu,
                     std::function<void()> changed)
{
    const DeskTexts t(language);
    QList<kit::Choice::Option> options;
    options.append({QVariant(), keyMenu ? HostFormParts::noKeyLabel(language, data, inherited) : t.t("typedHere")});
    const std::optional<QString> vaultId = edit.itemVaultId();
    if (keyMenu)
        for (const auto &k : data.keys)
            if (k->vaultId == vaultId)
                options.append({k->id, k->label.trimmed().isEmpty() ? t.t("unnamedKey") : k->label});
    for (const auto &login : vault::HostSettings::savedLogins(data, vaultId))
        options.append({QStringLiteral("login:") + login->id, vault::HostSettings::loginTitle(*login)});
    QVariant value;
    if (edit.savedLogin()) value = QStringLiteral("login:") + edit.savedLogin()->id;
    else if (keyMenu && edit.identity().keyId) value = *edit.identity().keyId;
    const QString label = keyMenu && !edit.savedLogin() ? t.t("key") : t.t("savedLogin");
    const vault::AppData *model = &data;
    auto *choice = new kit::Choice(label, value, options, [&edit, model, keyMenu, changed](const QVariant &picked) {
        const QString text = picked.toString();
        if (text.startsWith(QLatin1String("login:"))) {
            edit.chooseLogin(model->identity(text.mid(6)));
        } else {
            if (edit.savedLogin()) edit.chooseLogin(nullptr);
            if (keyMenu) edit.identity().keyId = fromVariant(picked);
        }
        changed();
    });
    choice->setObjectName(key);
    return choice;
}

HostForm::HostForm(hosts::PageServices services, ServerEdit &edit, hosts::FormActions actions)
    : DeskForm(services, edit, std::move(actions))
{
    setObjectName(QStringLiteral("host-form-") + edit.itemId());
    if (vault::AutoSaver *s = saver()) _savesAtOpen = s->saveCount();
    build();
    // The first field to fill takes the focus: the address, or a serial host's name.
    const vault::Host &h = *_edit.workingHost();
    const bool serial = h.protocol == vault::HostProtocol::serial;
    kit::Field *first = !serial && h.address.isEmpty() ? _address.data()
        : serial && h.label.isEmpty() ? _inspector->findChild<kit::Field *>(QStringLiteral("host-label"))
                                      : nullptr;
    if (first) focusSoon(first);
}

HostForm::~HostForm() { dispose(); }

QString HostForm::title() const { return _edit.workingHost()->titleIn(language()); }

QString HostForm::subtitle() const
{
    const vault::Host &h = *_edit.workingHost();
    const DeskTexts t(language());
    if (h.protocol == vault::HostProtocol::serial)
        return appdata::DevicePrefs::shared().serialPath(h.id).value_or(t.t("serial")) + QStringLiteral("  ") +
            h.serial.summary();
    if (h.address.isEmpty()) return {};
    if (h.protocol == vault::HostProtocol::telnet) {
        const QString port = QString::number(h.telnetPort.value_or(23));
        return QStringLiteral("telnet://") + h.address +
            (port == QLatin1String("23") ? QString() : QLatin1Char(':') + port);
    }
    QString port = _edit.portText();
    if (port.isEmpty()) port = QString::number(_vault.data().inheritedPort(h.groupId));
    QString user = _edit.savedLogin() ? _edit.savedLogin()->username : _edit.identity().username;
    if (user.isEmpty() && !_edit.savedLogin()) {
        const bool ownLogin = !_edit.identity().username.isEmpty() ||
            (_edit.identity().password && !_edit.identity().password->isEmpty()) || _edit.identity().keyId;
        if (!ownLogin)
            if (const auto inherited = vault::Inherited(_vault.data(), h.groupId).login()) user = inherited->username;
    }
    return (user.isEmpty() ? QString() : user + QLatin1Char('@')) + h.address +
        (port == QLatin1String("22") ? QString() : QLatin1Char(':') + port);
}

void HostForm::refreshFields()
{
    const QString lang = language();
    if (_address) _address->setError(_edit.addressError(lang).value_or(QString()));
    if (_port) _port->setError(_edit.portError(lang).value_or(QString()));
    if (_telnetPort) {
        const auto port = _edit.workingHost()->telnetPort;
        _telnetPort->setError(port && (*port < 1 || *port > 65535) ? DeskTexts(lang).t("portRange") : QString());
    }
}

QWidget *HostForm::firstSection()
{
    const QString lang = language();
    const DeskTexts t(lang);
    vault::Host &h = *_edit.workingHost();
    auto &data = _vault.data();
    const vault::Inherited inherited(data, h.groupId);
    const bool serial = h.protocol == vault::HostProtocol::serial;
    const bool telnet = h.protocol == vault::HostProtocol::telnet;
    const bool ownLogin = !_edit.identity().username.isEmpty() ||
        (_edit.identity().password && !_edit.identity().password->isEmpty()) || _edit.identity().keyId;
    const auto inheritedLogin = ownLogin || _edit.savedLogin() ? nullptr : inherited.login();
    std::vector<QWidget *> rows;
    QPointer<HostForm> self(this);

    if (!serial) {
        // The system mark at the start; for a new host, the nearby search at the end.
        SystemMark::Choices systems;
        const std::optional<vault::ServerOs> detected = _edit.host() ? _edit.host()->os : h.os;
        systems.push_back({std::nullopt, vault::OsChoice::osChoiceLabel(lang, std::nullopt, detected)});
        for (const auto &c : vault::OsChoice::all()) systems.push_back({c.id, c.labelIn(lang)});
        auto *mark = new SystemMark(std::nullopt, t.t("systemMark"), systems, h.osChoice,
                                    [self](std::optional<QString> id) {
                                        if (!self) return;
                                        self->_edit.workingHost()->osChoice = id;
                                        self->changed();
                                    });
        QWidget *nearby = nullptr;
        if (_edit.isNew()) {
            nearby = iconButton(kRadar, connections::LoginsTexts(lang).t("findNearby"), [self] {
                if (self) self->pickNearby();
            });
            nearby->setObjectName(QStringLiteral("host-find-nearby"));
        }
        _address = textField(
            QStringLiteral("host-address"), t.t("address"), t.t("addressHint"), h.address,
            [this](const QString &text) { _edit.workingHost()->address = text.trimmed(); }, true, false, mark, nearby);
        _address->setError(_edit.addressError(lang).value_or(QString()));
        rows.push_back(_address);
    } else {
        _address = nullptr;
    }
    rows.push_back(textField(QStringLiteral("host-label"), t.t("name"), t.t("nameHint"), h.label,
                             [this](const QString &text) { _edit.workingHost()->label = text; }));
    if (serial)
        rows.push_back(serialFields(lang, h, [self] {
            if (self) self->changed();
        }));

    QList<kit::Choice::Option> groups{{QVariant(), t.t("none")}};
    for (const auto &g : data.groups)
        if (g->vaultId == h.vaultId) groups.append({g->id, g->label.isEmpty() ? t.t("newGroup") : g->label});
    auto *group = new kit::Choice(t.t("group"), optionalValue(h.groupId), groups, [self](const QVariant &value) {
        if (!self) return;
        self->_edit.workingHost()->groupId = fromVariant(value);
        self->changed();
    });
    group->setObjectName(QStringLiteral("host-group"));
    auto *tags = textField(QStringLiteral("host-tags"), t.t("tags"), t.t("tagsHint"), joinedTags(h.tags),
                           [this](const QString &text) { _edit.workingHost()->tags = splitTags(text); });
    rows.push_back(sideBySide({group, tags}));

    if (!serial) {
        std::vector<QWidget *> portRow;
        _telnetPort = nullptr;
        _port = nullptr;
        if (telnet) {
            _telnetPort = textField(
                QStringLiteral("host-telnet-port"), t.t("port"), QStringLiteral("23"),
                h.telnetPort ? QString::number(*h.telnetPort) : QString(),
                [this](const QString &text) { _edit.workingHost()->telnetPort = ConnectionFields::portFromText(text); },
                true);
            _telnetPort->setFixedWidth(96);
            portRow.push_back(_telnetPort);
        } else {
            _port = textField(
                QStringLiteral("host-port"), t.t("port"), QString::number(data.inheritedPort(h.groupId)),
                _edit.portText(), [this](const QString &text) { _edit.setPort(text); }, true);
            _port->setFixedWidth(96);
            _port->setError(_edit.portError(lang).value_or(QString()));
            portRow.push_back(_port);
        }
        if (_edit.savedLogin()) {
            auto *user = new ReadOnlyLine(t.t("user"), _edit.savedLogin()->username);
            user->setObjectName(QStringLiteral("host-saved-user"));
            portRow.push_back(user);
        } else {
            const QString hint = inheritedLogin && !inheritedLogin->username.isEmpty()
                ? t.t("fromGroup", {{QStringLiteral("value"), inheritedLogin->username}})
                : QString();
            portRow.push_back(textField(QStringLiteral("host-username"), t.t("user"), hint, _edit.identity().username,
                                        [this](const QString &text) { _edit.identity().username = text; }));
        }
        rows.push_back(sideBySide(portRow));

        if (!_edit.savedLogin()) {
            QString hint;
            if (inheritedLogin && inheritedLogin->password && !inheritedLogin->password->isEmpty())
                if (const auto from = data.groupThatSets(
                        h.groupId, [](const vault::SshSettings &s) { return s.identityId.has_value(); }))
                    hint = t.t("passwordFromGroup", {{QStringLiteral("name"), from->label}});
            QPointer<kit::Field> holder;
            auto *generate = iconButton(kPassword, t.t("generatePassword"), nullptr);
            generate->setObjectName(QStringLiteral("host-password-generate"));
            auto *password = textField(
                QStringLiteral("host-password"), t.t("password"), hint, _edit.identity().password.value_or(QString()),
                [this](const QString &text) {
                    _edit.identity().password = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
                },
                false, true, nullptr, generate);
            holder = password;
            if (passwordGenerator().filled())
                generate->setOnPressed([self, holder] {
                    if (!self || !passwordGenerator().get()) return;
                    passwordGenerator().get()->pick(self->context(), [holder](std::optional<QString> picked) {
                        if (holder && picked) holder->setText(*picked);
                    });
                });
            rows.push_back(new kit::AutoSaveSecret(password));
        }
        const bool telnetLogins = telnet && !vault::HostSettings::savedLogins(data, h.vaultId).empty();
        if (h.isSsh() || telnetLogins || _edit.savedLogin())
            rows.push_back(loginChoice(
                lang, _edit, data, inheritedLogin,
                h.isSsh() ? QStringLiteral("host-key-choice") : QStringLiteral("host-saved-login"), h.isSsh(), [self] {
                    if (self) self->changed();
                }));
        if (_edit.savedLogin())
            rows.push_back(keyed(note(t.t("savedLoginNote")), QStringLiteral("host-saved-login-note")));
        if (telnet && !_edit.savedLogin())
            rows.push_back(keyed(note(t.t("telnetLoginNote")), QStringLiteral("host-telnet-login-note")));
        if (h.vaultId) rows.push_back(keyed(note(t.t("vaultNote")), QStringLiteral("host-vault-note")));
    }
    return new kit::InspectorSection(QString(), rows);
}

std::vector<QWidget *> HostForm::moreSections()
{
    const QString lang = language();
    const DeskTexts t(lang);
    vault::Host &h = *_edit.workingHost();
    vault::SshSettings &ssh = h.ssh;
    auto &data = _vault.data();
    const vault::Inherited inherited(data, h.groupId);
    const bool serial = h.protocol == vault::HostProtocol::serial;
    const bool isSsh = h.isSsh();
    const bool mosh = isSsh && moshInEffect(ssh, inherited.useMosh());
    QPointer<HostForm> self(this);
    const Changed changedFn = [self] {
        if (self) self->changed();
    };
    std::vector<QWidget *> sections;

    // Connection
    std::vector<QWidget *> connection;
    for (QWidget *w : protocolFields(lang, h, changedFn)) connection.push_back(w);
    if (isSsh) {
        FieldList moshList = moshFields(lang, ssh, inherited.moshCommand(), inherited.useMosh(),
                                        inherited.moshPredict(), changedFn, QStringLiteral("host"));
        const int deviceDefault = appdata::DevicePrefs::shared().keepaliveSecs;
        const auto inheritedKeep = inherited.keepaliveSecs();
        auto keepName = [&](std::optional<int> value) -> QString {
            if (!value) {
                if (inheritedKeep) {
                    const QString name = *inheritedKeep < 1
                        ? t.t("off")
                        : t.t("seconds", {{QStringLiteral("n"), QString::number(*inheritedKeep)}});
                    return t.t("fromGroup", {{QStringLiteral("value"), name}});
                }
                return deviceDefault < 1 ? t.t("keepDefaultOff")
                                         : t.t("keepDefault", {{QStringLiteral("n"), QString::number(deviceDefault)}});
            }
            return *value == 0 ? t.t("off") : t.t("seconds", {{QStringLiteral("n"), QString::number(*value)}});
        };
        QList<kit::Choice::Option> keeps{{QVariant(), keepName(std::nullopt)}};
        for (int s : {0, 5, 15, 30, 60, 120}) keeps.append({s, keepName(s)});
        auto *keepalive = new kit::Choice(
            t.t("keepalive"), ssh.keepaliveSecs ? QVariant(*ssh.keepaliveSecs) : QVariant(), keeps,
            [self](const QVariant &value) {
                if (!self) return;
                self->_edit.ssh().keepaliveSecs = value.isValid() ? std::optional<int>(value.toInt()) : std::nullopt;
                self->changed();
            });
        keepalive->setObjectName(QStringLiteral("host-keepalive"));
        connection.push_back(sideBySide({moshList.front(), keepalive}));
        if (mosh)
            for (std::size_t i = 1; i < moshList.size(); ++i) connection.push_back(moshList[i]);
        auto *autoCommands = new kit::ToggleRow(
            t.t("autoCommands"), t.t("autoCommandsDetail"), ssh.autoCommands != false,
            [self](bool on) {
                if (!self) return;
                self->_edit.ssh().autoCommands = on ? std::nullopt : std::optional<bool>(false);
                self->changed();
            },
            QStringLiteral("host-auto-commands-switch"));
        autoCommands->setObjectName(QStringLiteral("host-auto-commands"));
        connection.push_back(autoCommands);
    }
    sections.push_back(new kit::InspectorSection(t.t("secConnection"), connection));

    // Login
    if (isSsh) {
        std::vector<QWidget *> login;
        auto *root = textField(
            QStringLiteral("host-root-password"), t.t("rootPassword"), t.t("optional"),
            h.rootPassword.value_or(QString()),
            [this](const QString &text) {
                _edit.workingHost()->rootPassword = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
            },
            false, true);
        login.push_back(new kit::AutoSaveSecret(root));
        login.push_back(keyed(note(t.t("rootNote")), QStringLiteral("host-root-note")));
        if (!mosh)
            for (QWidget *w : agentFields(lang, ssh, inherited.agentAllKeys(), inherited.agentConfirm(),
                                          inherited.agentForwarding(), changedFn, QStringLiteral("host")))
                login.push_back(w);
        sections.push_back(new kit::InspectorSection(t.t("secLogin"), login));
    }

    // Network and jumps
    if (!serial) {
        std::vector<QWidget *> network;
        if (isSsh) {
            network.push_back(new ChainEditor(
                lang, _vault, ssh.chainHostIds, inherited.chain(),
                [self](std::optional<QStringList> chain) {
                    if (!self) return;
                    self->_edit.ssh().chainHostIds = std::move(chain);
                    self->changed();
                },
                &h, h.vaultId));
        }
        network.push_back(proxyFields(lang, ssh, inherited.proxy(), QStringLiteral("host"), h.id, [self] {
            if (self) self->fieldsChanged();
        }));
        if (isSsh) {
            FieldList kex = terminalTypeFields(lang, ssh, inherited.kex(), inherited.termType(), changedFn,
                                               QStringLiteral("host"), true);
            for (std::size_t i = 2; i < kex.size(); ++i) network.push_back(kex[i]);
            for (std::size_t i = 0; i < 2 && i < kex.size(); ++i) kex[i]->deleteLater();
        }
        sections.push_back(new kit::InspectorSection(t.t("secNetwork"), network));
    }

    // Terminal
    std::vector<QWidget *> terminalRows;
    terminalRows.push_back(themeChoice(
        lang, _look, inherited.themeName(),
        [self](std::optional<QString> name) {
            if (!self) return;
            self->_edit.ssh().themeName = name;
            self->changed();
        },
        ssh.themeName));
    terminalRows.push_back(new ThemeCards(
        lang, _look, ssh.themeName, inherited.themeName(),
        [self](std::optional<QString> name) {
            if (!self) return;
            self->_edit.ssh().themeName = name;
            self->changed();
        },
        QStringLiteral("host")));
    // The choice only: the form writes its own note while Mosh is in effect and none otherwise.
    FieldList charset = charsetFields(lang, ssh, inherited.charset(), mosh, changedFn, QStringLiteral("host"));
    terminalRows.push_back(charset.front());
    for (std::size_t i = 1; i < charset.size(); ++i) charset[i]->deleteLater();
    if (mosh) terminalRows.push_back(keyed(note(t.t("charsetMoshNote")), QStringLiteral("host-charset-note")));
    if (!serial) {
        auto *backspace = new kit::ToggleRow(
            t.t("backspace"), t.t("backspaceDetail"), h.backspaceCtrlH,
            [self](bool on) {
                if (!self) return;
                self->_edit.workingHost()->backspaceCtrlH = on;
                self->changed();
            },
            QStringLiteral("host-backspace-switch"));
        backspace->setObjectName(QStringLiteral("host-backspace"));
        terminalRows.push_back(backspace);
    }
    if (isSsh) {
        FieldList term = terminalTypeFields(lang, ssh, inherited.kex(), inherited.termType(), changedFn,
                                            QStringLiteral("host"), false);
        terminalRows.push_back(term.front());
        for (std::size_t i = 1; i < term.size(); ++i) term[i]->deleteLater();
    }
    sections.push_back(new kit::InspectorSection(t.t("secTerminal"), terminalRows));

    // At startup
    if (!serial) {
        std::vector<QWidget *> startup;
        startup.push_back(startupChoice(
            lang, _vault.data(), inherited.startup(),
            [self](std::optional<QString> id) {
                if (!self) return;
                self->_edit.ssh().startupSnippetId = id;
                self->changed();
            },
            ssh.startupSnippetId, h.vaultId));
        if (isSsh) {
            startup.push_back(
                envEditor(lang, h.id, ssh.env, inherited.env(), [self](std::optional<vault::EnvVars> env) {
                    if (!self) return;
                    self->_edit.ssh().env = std::move(env);
                    self->fieldsChanged();
                }));
            for (QWidget *w : codeAgentFields(lang, ssh, inherited.codeAgent(), inherited.codeAgentDir(), changedFn,
                                              QStringLiteral("host")))
                startup.push_back(w);
        }
        sections.push_back(new kit::InspectorSection(t.t("secStartup"), startup));
    }

    // Organization
    std::vector<QWidget *> organization;
    const auto inheritedEnv = inherited.environment();
    QList<kit::Choice::Option> environments{
        {QVariant(),
         inheritedEnv ? t.t("fromGroup", {{QStringLiteral("value"), t.t(inheritedEnv->toLatin1().constData())}})
                      : t.t("none")}};
    for (const char *e : {"production", "staging", "development"})
        environments.append({QString::fromLatin1(e), t.t(e)});
    auto *environment = new kit::Choice(t.t("environment"), optionalValue(h.environment), environments,
                                        [self](const QVariant &value) {
                                            if (!self) return;
                                            self->_edit.workingHost()->environment = fromVariant(value);
                                            self->changed();
                                        });
    environment->setObjectName(QStringLiteral("host-environment"));
    organization.push_back(environment);
    if (!serial) {
        QList<kit::Choice::Option> systems{
            {QVariant(), vault::OsChoice::osChoiceLabel(lang, std::nullopt, _edit.host() ? _edit.host()->os : h.os)}};
        for (const auto &c : vault::OsChoice::all()) systems.append({c.id, c.labelIn(lang)});
        auto *system = new kit::Choice(vault::OsChoice::osChoiceText(lang, QStringLiteral("field")),
                                       optionalValue(h.osChoice), systems, [self](const QVariant &value) {
                                           if (!self) return;
                                           self->_edit.workingHost()->osChoice = fromVariant(value);
                                           self->changed();
                                       });
        system->setObjectName(QStringLiteral("host-system"));
        organization.push_back(system);
    }
    sections.push_back(new kit::InspectorSection(t.t("secOrganization"), organization));

    // Security check, kept sessions, delete
    if (isSsh || !_edit.isNew()) {
        std::vector<QWidget *> last;
        const auto stored = _edit.host();
        if (isSsh) {
            QString audit = t.t("notChecked");
            if (stored && _servers.audits().contains(stored->id)) {
                const auto &a = _servers.audits()[stored->id];
                if (a.running) audit = t.t("checking");
                else if (!a.result) audit = t.t("couldNotCheck");
                else if (a.count(2) >= 1) audit = t.count("serious", a.count(2));
                else if (a.count(1) >= 1) audit = t.t("toReview", {{QStringLiteral("n"), QString::number(a.count(1))}});
                else audit = t.t("noIssues");
            }
            auto *line = new kit::ElidedText(audit, kit::T::font(12.5), [] { return kit::T::textMuted(); });
            line->setObjectName(QStringLiteral("host-audit"));
            const bool canCheck = !_edit.isNew() && stored && !stored->address.isEmpty();
            kit::FlatButton::Options options;
            options.icon = kShield;
            options.tone = kit::ButtonTone::secondary;
            auto *check = new kit::FlatButton(t.t("checkSecurity"), nullptr, options);
            check->setObjectName(QStringLiteral("host-check-security"));
            if (canCheck)
                check->setOnPressed([self, stored] {
                    if (!self) return;
                    if (self->_actions.audit) self->_actions.audit();
                    self->changed();
                });
            last.push_back(sideBySide({line, check}));
            if (!_edit.isNew() && stored && !stored->address.trimmed().isEmpty() &&
                hosts::activeSessionsOfHost().filled()) {
                auto *sessions = new kit::FlatButton(
                    t.t("activeSessions"), nullptr,
                    kit::FlatButton::Options{kLayers, {}, {}, 32, kit::ButtonTone::secondary, false});
                sessions->setObjectName(QStringLiteral("host-active-sessions"));
                sessions->setOnPressed([self, stored] {
                    hosts::ActiveSessionsOfHost *sessions = hosts::activeSessionsOfHost().get();
                    if (self && sessions) sessions->show(self->context(), self->_openers, stored);
                });
                last.push_back(sessions);
            }
        }
        if (!_edit.isNew() && stored) {
            auto *remove = new kit::FlatButton(t.t("deleteServer"), nullptr, kit::FlatButton::tinted(&kit::T::danger));
            remove->setObjectName(QStringLiteral("host-remove"));
            remove->setOnPressed([self, stored] {
                if (!self) return;
                const DeskTexts texts(self->language());
                [](QPointer<HostForm> form, std::shared_ptr<vault::Host> host, QString title,
                   QString message) -> QCoro::Task<void> {
                    const bool sure = co_await kit::dialogs::confirmRemove(form->context(), title, message);
                    if (!sure || !form) co_return;
                    form->_vault.data().trash(host);
                    form->_vault.data().changed();
                    if (form->_actions.removed) form->_actions.removed();
                }(self, stored, texts.t("deleteServer"),
                                    texts.t("deleteServerText",
                                            {{QStringLiteral("name"), stored->title(self->language())}}));
            });
            last.push_back(remove);
        }
        sections.push_back(new kit::InspectorSection(QString(), last));
    }
    return sections;
}

void HostForm::build()
{
    const QString lang = language();
    const DeskTexts t(lang);
    vault::Host &h = *_edit.workingHost();
    QPointer<HostForm> self(this);
    const vault::Inherited inherited(_vault.data(), h.groupId);
    InspectorSetup setup;
    setup.icon = h.protocol == vault::HostProtocol::serial ? kCable : kRack;
    setup.monoSubtitle = true;
    setup.accent = environmentColour(h.environment ? h.environment : inherited.environment());
    setup.sections.push_back(firstSection());
    const bool open = appdata::DevicePrefs::shared().serverFormMore;
    auto *more = new FormMoreBar(
        lang, open, FormMore::hiddenChanges(lang, h.ssh, h.environment, &h, h.rootPassword.has_value()), [self] {
            if (self) self->toggleMore();
        });
    more->setObjectName(QStringLiteral("host-advanced"));
    setup.sections.push_back(more);
    if (open)
        for (QWidget *section : moreSections()) setup.sections.push_back(section);
    setup.footer.push_back(FooterSpec{t.t("connect"),
                                      kPlay,
                                      QStringLiteral("inspector-connect"),
                                      [self] {
                                          if (self && self->_edit.host()) self->_openers.openServer(self->_edit.host());
                                      },
                                      nullptr,
                                      {},
                                      true});
    setup.footer.push_back(FooterSpec{t.t("share"),
                                      kGroupIcon,
                                      QStringLiteral("host-share"),
                                      [self] {
                                          if (self) self->share();
                                      },
                                      nullptr,
                                      {}});
    show(std::move(setup));
}

void HostForm::toggleMore()
{
    FormMore::setFormMoreOpen(!appdata::DevicePrefs::shared().serverFormMore, false);
    rebuild();
}

void HostForm::share()
{
    const auto stored = _edit.host();
    if (!stored) return;
    shareItems({stored->id}, {}, stored->vaultId);
}

void HostForm::pickNearby()
{
    [](QPointer<HostForm> self) -> QCoro::Task<void> {
        const auto device = co_await connections::pickNearbyMac(self->context());
        // A device picked after the form was closed is ignored.
        if (!device || !self || self->disposed()) co_return;
        vault::Host &h = *self->_edit.workingHost();
        h.address = device->host;
        if (device->port != 22) self->_edit.setPort(QString::number(device->port));
        if (h.label.trimmed().isEmpty()) h.label = device->name;
        self->rebuild();
    }(this);
}

void HostForm::saved()
{
    if (const auto stored = _edit.host()) connections::offerSavedLogin(context(), _vault, stored);
}

void HostForm::close()
{
    vault::AutoSaver *s = saver();
    if (s) {
        s->flush();
        // An auto-saved change while the form was open may have repeated a sign-in.
        if (s->saveCount() > std::max(0, _savesAtOpen) && !_edit.dirty())
            if (const auto stored = _edit.host()) connections::offerSavedLogin(context(), _vault, stored);
    }
    if (_actions.close) _actions.close();
}

} // namespace forms
