// What the phone host form shows, section by section; rebuilt from the state after every change.

#include "mobile/forms/ServerForm.h"

#include "app/forms/service/ConnectionFields.h"
#include "app/forms/service/FormMore.h"
#include "app/forms/service/HostFormParts.h"
#include "app/hosts/views/UnencryptedBadge.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/AutoSaveSecret.h"
#include "app/kit/TypingPlace.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/ReconnectStatus.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "data/vault/HostSettings.h"
#include "data/vault/Identity.h"
#include "data/vault/Inherited.h"
#include "data/vault/OsChoice.h"
#include "data/vault/SshKey.h"
#include "l10n/gen/Texts.h"
#include "mobile/forms/FormPages.h"
#include "mobile/forms/HostSettingsPages.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/kit/AutoSaveSheetBar.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/FormParts.h"
#include "mobile/kit/OptionsPage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneMarks.h"
#include "mobile/kit/PhonePress.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace mobile::forms {

namespace {

constexpr char32_t kPlay = 0xe037;
constexpr char32_t kWifi = 0xe63e;

// A round pressable icon: the system mark and the nearby search of the address row.
class IconPress final : public PhonePress {
public:
    IconPress(kit::AnyIcon::Source icon, const RoleColor &colour, const QString &key, const QString &spoken)
        : PhonePress(key), _icon(std::move(icon)), _colour(colour)
    {
        setAccessibleName(spoken);
        setFixedSize(28, 28);
    }
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintContent(QPainter &painter) override
    {
        phoneicon::paint(painter, _icon, QRectF(4, 4, 20, 20), _colour.resolve(this));
    }

private:
    kit::AnyIcon::Source _icon;
    RoleColor _colour;
};

QString joinTags(const QStringList &tags) { return tags.join(QStringLiteral(", ")); }

QStringList splitTags(const QString &text)
{
    QStringList out;
    for (const QString &piece : text.split(QLatin1Char(',')))
        if (const QString tag = piece.trimmed(); !tag.isEmpty()) out << tag;
    return out;
}

QString portText(const std::optional<int> &port) { return port ? QString::number(*port) : QString(); }

QWidget *keyed(QWidget *w, const QString &key)
{
    w->setObjectName(key);
    return w;
}

} // namespace

void ServerForm::build()
{
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    _bar = bar();
    _column->addWidget(_bar);
    _column->addWidget(_scroll, 1);
    rebuildForm();
}

void ServerForm::rebuildForm()
{
    if (_closing || !_column) return;
    // The row whose field has the focus gets it back, with its cursor, in the rebuilt form.
    const kit::TypingPlace focus = kit::TypingPlace::in(_content);
    const int scrolled = _scroll->verticalScrollBar()->value();

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("server-form-content"));
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(0, 8, 0, 24);
    list->setSpacing(0);
    for (QWidget *section : sections()) list->addWidget(section);
    list->addStretch(1);
    QWidget *old = _scroll->takeWidget();
    _content = content;
    _scroll->setWidget(content);
    if (old) {
        // The old rows may be inside the call that rebuilds (a field's change): they go later.
        old->hide();
        old->setParent(this);
        old->hide();
        old->deleteLater();
    }

    QWidget *actions = actionBar();
    if (_actions) {
        delete _column->replaceWidget(_actions, actions);
        _actions->hide();
        _actions->deleteLater();
    } else {
        _column->addWidget(actions);
    }
    _actions = actions;

    _scroll->verticalScrollBar()->setValue(scrolled);
    focus.retake({content});
    watchForm();
}

void ServerForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_shownOnce) return;
    _shownOnce = true;
    // A new host starts in its address, once the sheet that opens the form has taken the focus.
    if (!isNew()) return;
    QTimer::singleShot(0, this, [this] {
        if (!_content) return;
        if (auto *address = _content->findChild<FieldRow *>(QStringLiteral("host-address")))
            address->field()->setFocus(Qt::OtherFocusReason);
    });
}

QWidget *ServerForm::bar()
{
    return formSheetBar(this, &ServerForm::done, &ServerForm::cancel,
                        {.autoSavingTitle = _texts.t("editServer"),
                         .title = isNew() ? _texts.t("newServer") : _texts.t("editServer"),
                         .doneLabel = _texts.t("done"),
                         .cancelLabel = _texts.t("cancel"),
                         .keyStem = QStringLiteral("form")});
}

QWidget *ServerForm::actionBar()
{
    QPointer<ServerForm> self(this);
    std::function<void()> connectAction, shareAction;
    if (canConnect()) {
        connectAction = [self] {
            if (self) self->connectNow();
        };
        shareAction = [self] {
            if (self) self->share();
        };
    }
    auto *button = new PhoneButton(
        _texts.t("connect"), connectAction,
        {.icon = kit::AnyIcon::Source(kPlay), .height = 50, .key = QStringLiteral("host-connect")});
    button->setObjectName(QStringLiteral("host-connect"));
    QWidget *link = nullptr;
    if (::forms::FormMore::shareWithTeamShown() && hosts::sharingReachable(_vault.data()))
        link = keyed(new FormActionLink(_texts.t("share"), shareAction), QStringLiteral("host-share"));
    return new FormActionBar(button, link);
}

std::vector<QWidget *> ServerForm::sections()
{
    vault::AppData &data = _vault.data();
    vault::Host &d = *_draft;
    const QString language = _texts.language();
    const l10n::P4 p4(language);
    QPointer<ServerForm> self(this);
    const auto later = [self](auto change) {
        return [self, change](auto &&...args) {
            if (self) self->edit([&] { change(args...); });
        };
    };
    // Typing changes the state without a rebuild unless what the form shows around it changes.
    const auto typed = [self](std::function<void(const QString &)> store) {
        return [self, store](const QString &text) {
            if (!self) return;
            const QString before = self->print();
            const bool connectable = self->canConnect();
            const bool ownValues = !self->_user.isEmpty() || !self->_password.isEmpty();
            store(text);
            self->_edited = true;
            self->holdSheet();
            if (before == self->print()) return;
            const bool ownNow = !self->_user.isEmpty() || !self->_password.isEmpty();
            if (connectable != self->canConnect() || ownValues != ownNow) self->rebuildForm();
            else self->watchForm();
        };
    };
    // Return in a field moves the focus to the next text field of the form.
    const auto next = [self](const QString &key) {
        return [self, key](const QString &) {
            if (!self || !self->_content) return;
            const auto rows = self->_content->findChildren<FieldRow *>();
            for (auto it = rows.begin(); it != rows.end(); ++it)
                if ((*it)->objectName() == key && std::next(it) != rows.end()) {
                    (*std::next(it))->field()->setFocus(Qt::TabFocusReason);
                    return;
                }
        };
    };
    FormPages *const joined = formPages().get();

    const bool ssh = d.protocol == vault::HostProtocol::ssh;
    const bool telnet = d.protocol == vault::HostProtocol::telnet;
    const bool serial = d.protocol == vault::HostProtocol::serial;
    const vault::Inherited group(data, d.groupId);
    const auto chosenLogin = data.identity(_loginId);
    const auto savedLogins = vault::HostSettings::savedLogins(data, _vaultId);
    const auto inheritedLogin = inherited();
    const bool ownValues = chosenLogin || !_user.isEmpty() || !_password.isEmpty() || _keyId.has_value();
    const bool moshOn = ssh && d.ssh.useMosh.value_or(group.useMosh().value_or(false));
    const auto agentValue = d.ssh.codeAgent ? d.ssh.codeAgent : group.codeAgent();
    const bool codeAgentChosen = ssh && agentValue && *agentValue != QLatin1String("none");
    const bool agentOn = ssh && !moshOn && d.ssh.agentForwarding.value_or(group.agentForwarding().value_or(false));
    const OptionPick pick = [self](const QString &title, const QVariant &current, std::vector<Option> options,
                                   std::function<void(const QVariant &)> write, const QString &footer) {
        if (self) self->pick(title, current, std::move(options), std::move(write), footer);
    };

    std::vector<QWidget *> out;
    const auto section = [&](std::vector<QWidget *> rows, QString header = {}, QString footer = {}) {
        out.push_back(new Section(std::move(rows), {.header = std::move(header), .footer = std::move(footer)}));
    };
    const auto valueRow = [](const QString &key, const QString &label, std::optional<QString> value,
                             std::function<void()> tap, QWidget *valueView = nullptr) {
        const bool tappable = bool(tap);
        return keyed(new ValueRow(label,
                                  {.value = std::move(value),
                                   .valueView = valueView,
                                   .onTap = std::move(tap),
                                   .chevron = tappable,
                                   .key = key}),
                     key);
    };
    // A row whose page the form pages give: without them it shows its value and leads nowhere.
    const auto pageRow = [valueRow, joined](const QString &key, const QString &label, std::optional<QString> value,
                                            std::function<void()> tap, QWidget *valueView = nullptr) {
        return valueRow(key, label, std::move(value), joined ? std::move(tap) : std::function<void()>(), valueView);
    };
    const auto field = [](const QString &key, const QString &label, const QString &value,
                          std::function<void(const QString &)> changed, FieldRow::Options options) {
        options.key = key;
        return keyed(new FieldRow(label, value, std::move(changed), std::move(options)), key);
    };

    const auto pickSystem = [self, this] {
        if (!self) return;
        FormPages *pages = formPages().get();
        if (!pages) return;
        pages->pickSystem(self, _services, _draft->osChoice, _args.host ? _args.host->os : std::nullopt,
                          [self](std::optional<QString> choice) {
                              if (self) self->edit([&] { self->_draft->osChoice = choice; });
                          });
    };

    // Section 1: address, name, group, tags.
    {
        std::vector<QWidget *> rows;
        if (!serial) {
            // The system mark and the nearby search open the form pages' pickers.
            QWidget *mark = nullptr;
            if (joined) {
                auto *press = new IconPress(kit::QvGlyph::server, Ws::secondary, QStringLiteral("host-system-mark"),
                                            _texts.t("system"));
                QObject::connect(press, &QAbstractButton::clicked, press, pickSystem);
                mark = press;
            }
            QWidget *nearby = nullptr;
            if (isNew() && joined) {
                auto *find = new IconPress(kit::AnyIcon::Source(kWifi), Ws::accent, QStringLiteral("host-find-nearby"),
                                           p4.nearbyFind());
                QObject::connect(find, &QAbstractButton::clicked, find, [self] {
                    if (!self) return;
                    FormPages *pages = formPages().get();
                    if (!pages) return;
                    pages->findNearby(self, self->_services, [self](NearbyDevice device) {
                        if (!self) return;
                        self->edit([&] {
                            vault::Host &host = *self->_draft;
                            host.address = device.host;
                            if (device.port != 22) host.ssh.port = device.port;
                            if (host.label.trimmed().isEmpty()) host.label = device.name;
                        });
                    });
                });
                nearby = find;
            }
            rows.push_back(field(QStringLiteral("host-address"), _texts.t("address"), d.address,
                                 typed([self](const QString &t) { self->_draft->address = t; }),
                                 {.leading = mark,
                                  .trailing = nearby,
                                  .onSubmitted = next(QStringLiteral("host-address")),
                                  .placeholder = _texts.t("addressHint"),
                                  .keyboard = FieldRow::Keyboard::url,
                                  .autofocus = isNew()}));
        }
        rows.push_back(field(QStringLiteral("host-label"), _texts.t("name"), d.label,
                             typed([self](const QString &t) { self->_draft->label = t; }),
                             {.onSubmitted = next(QStringLiteral("host-label")), .placeholder = _texts.t("optional")}));
        QString groupValue = _texts.t("none");
        if (d.groupId) {
            const auto g = data.group(d.groupId);
            groupValue = g && !g->label.isEmpty() ? g->label : _texts.t("newGroup");
        }
        rows.push_back(pageRow(QStringLiteral("host-group"), _texts.t("group"), groupValue, [self, this] {
            if (!self) return;
            FormPages *pages = formPages().get();
            if (!pages) return;
            pages->pickGroup(self, _services, _vaultId, _draft->groupId, [self](std::optional<QString> id) {
                if (self) self->edit([&] { self->_draft->groupId = id; });
            });
        }));
        rows.push_back(field(QStringLiteral("host-tags"), _texts.t("tags"), joinTags(d.tags),
                             typed([self](const QString &t) { self->_draft->tags = splitTags(t); }),
                             {.placeholder = _texts.t("tagsHint")}));
        section(std::move(rows), {}, serial ? _texts.t("serialNote") : QString());
    }

    // Section 2: the login.
    if (!serial) {
        std::vector<QWidget *> rows;
        if (telnet)
            rows.push_back(field(QStringLiteral("host-telnet-port"), _texts.t("port"), portText(d.telnetPort),
                                 typed([self](const QString &t) {
                                     self->_draft->telnetPort = ::forms::ConnectionFields::portFromText(t);
                                 }),
                                 {.placeholder = QStringLiteral("23"), .keyboard = FieldRow::Keyboard::number}));
        if (ssh) {
            const auto groupPort = group.port();
            rows.push_back(field(
                QStringLiteral("host-port"), _texts.t("port"), portText(d.ssh.port), typed([self](const QString &t) {
                    self->_draft->ssh.port = ::forms::ConnectionFields::portFromText(t);
                }),
                {.placeholder = groupPort ? _texts.fromGroup(QString::number(*groupPort)) : QStringLiteral("22"),
                 .keyboard = FieldRow::Keyboard::number}));
        }
        if (!chosenLogin) {
            const bool groupUser = !ownValues && inheritedLogin && !inheritedLogin->username.isEmpty();
            rows.push_back(
                field(QStringLiteral("host-username"), _texts.t("user"), _user,
                      typed([self](const QString &t) { self->_user = t; }),
                      {.onSubmitted = next(QStringLiteral("host-username")),
                       .placeholder = groupUser ? _texts.fromGroup(inheritedLogin->username) : _texts.t("required")}));
            QString passwordHint = _texts.t("optional");
            if (!ownValues && inheritedLogin && inheritedLogin->password && !inheritedLogin->password->isEmpty()) {
                const auto setter = data.groupThatSets(
                    d.groupId, [](const vault::SshSettings &s) { return s.identityId.has_value(); });
                passwordHint = _texts.t("fromGroupNamed",
                                        {{QStringLiteral("group"), setter ? setter->label : QString()}});
            }
            PhonePress *generate = nullptr;
            if (passwordPicker().filled())
                generate = generatePasswordButton(
                    QStringLiteral("host-password-generate"),
                    [self](const QString &password) {
                        if (self) self->edit([&] { self->_password = password; });
                    },
                    [](QWidget *context, std::function<void(std::optional<QString>)> picked) {
                        if (auto *picker = passwordPicker().get()) picker->pick(context, std::move(picked));
                    });
            auto *passwordRow = field(QStringLiteral("host-password"), _texts.t("password"), _password,
                                      typed([self](const QString &t) { self->_password = t; }),
                                      {.trailing = generate, .placeholder = passwordHint, .secret = true});
            rows.push_back(new kit::AutoSaveSecret(passwordRow));
        } else {
            rows.push_back(valueRow(QStringLiteral("host-saved-user"), _texts.t("user"), chosenLogin->username, {}));
        }
        if (ssh || (telnet && (!savedLogins.empty() || chosenLogin))) {
            const QString label = chosenLogin || telnet ? _texts.t("savedLogin") : _texts.t("key");
            QString value;
            if (chosenLogin) value = vault::HostSettings::loginTitle(*chosenLogin);
            else if (telnet) value = _texts.t("typedHere");
            else if (_keyId) {
                const auto key = data.key(_keyId);
                value = key && !key->label.isEmpty() ? key->label : _texts.t("unnamedKey");
            } else if (ownValues) value = _texts.t("none");
            else value = ::forms::HostFormParts::noKeyLabel(language, data, inheritedLogin);
            rows.push_back(
                pageRow(QStringLiteral("host-key"), label, value, [self, inheritedLogin, ownValues, telnet, this] {
                    if (!self) return;
                    FormPages *pages = formPages().get();
                    if (!pages) return;
                    pages->pickKey(
                        self, _services, {inheritedLogin, !telnet, ownValues, _vaultId, _keyId, _loginId},
                        [self](std::optional<QString> keyId) {
                            if (self)
                                self->edit([&] {
                                    self->_loginId.reset();
                                    self->_keyId = keyId;
                                });
                        },
                        [self](QString loginId) {
                            if (self) self->edit([&] { self->_loginId = loginId; });
                        });
                }));
        }
        QString footer;
        if (chosenLogin) footer = _texts.t("savedLoginNote");
        else if (telnet) footer = _texts.t("telnetLoginNote");
        else if (_vaultId) footer = _texts.t("vaultLoginNote");
        section(std::move(rows), {}, footer);
    }

    // Section 3: the "more" row.
    const bool more = appdata::DevicePrefs::shared().serverFormMore;
    {
        const QStringList hidden = ::forms::FormMore::hiddenChanges(language, d.ssh, d.environment, &d,
                                                                    !_rootPassword.isEmpty());
        auto *row = new MoreRow(more, hidden, [self] {
            if (!self) return;
            ::forms::FormMore::setFormMoreOpen(!appdata::DevicePrefs::shared().serverFormMore, false);
            self->rebuildForm();
        });
        row->setObjectName(QStringLiteral("host-advanced"));
        section({row});
    }

    if (more) {
        // Connection.
        {
            std::vector<QWidget *> rows;
            QWidget *protocolView = nullptr;
            QString protocolName = ssh ? _texts.t("ssh") : serial ? _texts.t("serial") : QString();
            if (telnet) {
                protocolView = new QWidget;
                auto *line = new QHBoxLayout(protocolView);
                line->setContentsMargins(0, 0, 0, 0);
                line->setSpacing(6);
                auto *name = new TextBlock(_texts.t("telnet"), Ws::body, Ws::secondary);
                line->addWidget(name);
                line->addWidget(new ::hosts::UnencryptedBadge(language));
            }
            rows.push_back(valueRow(
                QStringLiteral("host-protocol"), _texts.t("protocol"),
                telnet ? std::nullopt : std::optional<QString>(protocolName),
                [self, pick, serial, this] {
                    std::vector<Option> options{
                        {int(vault::HostProtocol::ssh), _texts.t("ssh"), nullptr, QStringLiteral("protocol-ssh")},
                        {int(vault::HostProtocol::telnet), _texts.t("telnet"), nullptr,
                         QStringLiteral("protocol-telnet")}};
                    if (serial)
                        options.push_back({int(vault::HostProtocol::serial), _texts.t("serial"), nullptr,
                                           QStringLiteral("protocol-serial")});
                    pick(
                        _texts.t("protocol"), int(_draft->protocol), std::move(options),
                        [self](const QVariant &v) { self->_draft->protocol = vault::HostProtocol(v.toInt()); },
                        _texts.t("telnetWarning"));
                },
                protocolView));
            if (ssh) {
                const QString follow = ::forms::ConnectionFields::followLabel(language, group.useMosh());
                const QString moshValue = d.ssh.useMosh ? ::forms::ConnectionFields::onOff(language, *d.ssh.useMosh)
                                                        : follow;
                rows.push_back(
                    valueRow(QStringLiteral("host-mosh"), _texts.t("mosh"), moshValue, [self, pick, follow, this] {
                        const QVariant current = _draft->ssh.useMosh ? QVariant(*_draft->ssh.useMosh) : followValue();
                        pick(
                            _texts.t("mosh"), current,
                            {{followValue(), follow, nullptr, QStringLiteral("mosh-follow")},
                             {true, _texts.t("on"), nullptr, QStringLiteral("mosh-on")},
                             {false, _texts.t("off"), nullptr, QStringLiteral("mosh-off")}},
                            [self](const QVariant &v) {
                                self->_draft->ssh.useMosh = v.isValid() ? std::optional<bool>(v.toBool())
                                                                        : std::nullopt;
                            },
                            _texts.t("moshNote"));
                    }));
                if (moshOn) {
                    rows.push_back(field(QStringLiteral("host-mosh-command"), _texts.t("moshCommand"),
                                         d.ssh.moshCommand.value_or(QString()), typed([self](const QString &t) {
                                             self->_draft->ssh.moshCommand = t.trimmed().isEmpty()
                                                 ? std::nullopt
                                                 : std::optional<QString>(t);
                                         }),
                                         {.placeholder = group.moshCommand().value_or(QStringLiteral("mosh-server"))}));
                    rows.push_back(
                        OptionRows::predictRow(language, QStringLiteral("host"), d.ssh, group.moshPredict(), pick));
                }
                const int device = appdata::DevicePrefs::shared().keepaliveSecs;
                const auto keepName = [group, device, language](std::optional<int> own) {
                    return app::keepaliveChoiceName(language, own, group.keepaliveSecs(), device);
                };
                rows.push_back(valueRow(QStringLiteral("host-keepalive"), _texts.t("keepalive"),
                                        keepName(d.ssh.keepaliveSecs), [self, pick, keepName, this] {
                                            std::vector<Option> options{{followValue(), keepName(std::nullopt), nullptr,
                                                                         QStringLiteral("keepalive-follow")}};
                                            for (int secs : {0, 5, 15, 30, 60, 120})
                                                options.push_back({secs, keepName(secs), nullptr,
                                                                   QStringLiteral("keepalive-%1").arg(secs)});
                                            const auto own = _draft->ssh.keepaliveSecs;
                                            pick(
                                                _texts.t("keepalive"), own ? QVariant(*own) : followValue(),
                                                std::move(options),
                                                [self](const QVariant &v) {
                                                    self->_draft->ssh.keepaliveSecs = isFollow(v)
                                                        ? std::nullopt
                                                        : std::optional<int>(v.toInt());
                                                },
                                                _texts.t("keepaliveNote"));
                                        }));
                rows.push_back(HostSettingsPages::switchRow(
                    QStringLiteral("host-auto-commands"), _texts.t("autoCommands"), later([self](bool on) {
                        self->_draft->ssh.autoCommands = on ? std::nullopt : std::optional<bool>(false);
                    }),
                    d.ssh.autoCommands.value_or(true)));
            }
            QString footer;
            if (telnet) footer = _texts.t("telnetWarning");
            else if (ssh)
                footer = (moshOn ? _texts.t("moshNote") + QLatin1Char(' ') : QString()) + _texts.t("autoCommandsNote");
            section(std::move(rows), _texts.t("connection"), footer);
        }

        // Login (SSH).
        if (ssh) {
            std::vector<QWidget *> rows;
            auto *root = field(QStringLiteral("host-root-password"), _texts.t("rootPassword"), _rootPassword,
                               typed([self](const QString &t) { self->_rootPassword = t; }),
                               {.placeholder = _texts.t("optional"), .secret = true});
            rows.push_back(new kit::AutoSaveSecret(root));
            if (!moshOn)
                rows.push_back(pageRow(QStringLiteral("host-agent"), _texts.t("agentForwarding"),
                                       HostSettingsPages::agentSummary(language, d.ssh, group), [self, this] {
                                           if (!self) return;
                                           FormPages *pages = formPages().get();
                                           if (!pages) return;
                                           const vault::Inherited up(_vault.data(), _draft->groupId);
                                           pages->agentPage(self, _services, _draft->ssh, up.agentForwarding(),
                                                            up.agentAllKeys(), up.agentConfirm(), [self] {
                                                                if (self) self->edit([] {});
                                                            });
                                       }));
            QString footer = _texts.t("rootNote");
            if (agentOn) footer += QLatin1Char(' ') + _texts.t("agentNote");
            section(std::move(rows), _texts.t("login"), footer);
        }

        // Network and jumps.
        if (!serial) {
            std::vector<QWidget *> rows;
            if (ssh)
                rows.push_back(pageRow(
                    QStringLiteral("host-jump"), _texts.t("jumpServers"),
                    HostSettingsPages::chainSummary(language, data, d.ssh.chainHostIds, group.chain()), [self, this] {
                        if (!self) return;
                        FormPages *pages = formPages().get();
                        if (!pages) return;
                        const vault::Inherited up(_vault.data(), _draft->groupId);
                        pages->chainPage(self, _services, _draft->ssh.chainHostIds, up.chain(), _draft->id, _vaultId,
                                         [self](std::optional<QStringList> chain) {
                                             if (self) self->edit([&] { self->_draft->ssh.chainHostIds = chain; });
                                         });
                    }));
            rows.push_back(pageRow(QStringLiteral("host-proxy"), _texts.t("proxy"),
                                   HostSettingsPages::proxyRowSummary(language, d.ssh, group), [self, this] {
                                       if (!self) return;
                                       FormPages *pages = formPages().get();
                                       if (!pages) return;
                                       const vault::Inherited up(_vault.data(), _draft->groupId);
                                       pages->proxyPage(self, _services, _draft->ssh, up.proxy(), [self] {
                                           if (self) self->edit([] {});
                                       });
                                   }));
            if (ssh) rows.push_back(OptionRows::kexRow(language, QStringLiteral("host"), d.ssh, group.kex(), pick));
            section(std::move(rows), _texts.t("network"));
        }

        // Terminal.
        {
            std::vector<QWidget *> rows;
            const auto groupTheme = group.themeName();
            const auto pushTheme = [self, groupTheme, this] {
                if (!self) return;
                HostSettingsPages::pushThemePicker(
                    self, _services, groupTheme,
                    [self](std::optional<QString> name) {
                        if (self) self->edit([&] { self->_draft->ssh.themeName = name; });
                    },
                    _draft->ssh.themeName);
            };
            rows.push_back(valueRow(QStringLiteral("host-theme"), _texts.t("theme"),
                                    d.ssh.themeName  ? *d.ssh.themeName
                                        : groupTheme ? _texts.fromGroup(*groupTheme)
                                                     : _texts.t("appTheme"),
                                    pushTheme));
            if (joined)
                if (QWidget *view = joined->themeStrip(
                        _services, d.ssh.themeName, groupTheme, QStringLiteral("host"),
                        [self](std::optional<QString> name) {
                            if (self) self->edit([&] { self->_draft->ssh.themeName = name; });
                        },
                        pushTheme))
                    rows.push_back(keyed(view, QStringLiteral("host-theme-strip")));
            rows.push_back(
                OptionRows::charsetRow(language, QStringLiteral("host"), d.ssh, group.charset(), pick, moshOn));
            if (!serial)
                rows.push_back(HostSettingsPages::switchRow(
                    QStringLiteral("host-backspace"), _texts.t("backspace"),
                    later([self](bool on) { self->_draft->backspaceCtrlH = on; }), d.backspaceCtrlH));
            if (ssh)
                rows.push_back(
                    OptionRows::termTypeRow(language, QStringLiteral("host"), d.ssh, group.termType(), pick));
            QString footer;
            if (moshOn) footer = _texts.t("moshUtf8Note");
            else if (d.backspaceCtrlH) footer = _texts.t("ctrlHNote");
            section(std::move(rows), _texts.t("terminal"), footer);
        }

        // At startup.
        if (!serial) {
            std::vector<QWidget *> rows;
            const auto groupStartup = group.startup();
            rows.push_back(
                valueRow(QStringLiteral("host-startup"), _texts.t("startup"),
                         HostSettingsPages::startupSummary(language, data, d.ssh.startupSnippetId, groupStartup),
                         [self, groupStartup, this] {
                             if (!self) return;
                             HostSettingsPages::pushStartupPicker(
                                 self, _vault, groupStartup,
                                 [self](std::optional<QString> id) {
                                     if (self) self->edit([&] { self->_draft->ssh.startupSnippetId = id; });
                                 },
                                 _draft->ssh.startupSnippetId, _vaultId);
                         }));
            if (ssh) {
                rows.push_back(pageRow(QStringLiteral("host-env"), _texts.t("envVars"),
                                       HostSettingsPages::envSummary(language, d.ssh.env, group.env()), [self, this] {
                                           if (!self) return;
                                           FormPages *pages = formPages().get();
                                           if (!pages) return;
                                           const vault::Inherited up(_vault.data(), _draft->groupId);
                                           pages->envPage(self, _services, _draft->ssh.env, up.env(),
                                                          [self](std::optional<vault::EnvVars> env) {
                                                              if (self)
                                                                  self->edit([&] { self->_draft->ssh.env = env; });
                                                          });
                                       }));
                rows.push_back(
                    OptionRows::codeAgentRow(language, QStringLiteral("host"), d.ssh, group.codeAgent(), pick));
                if (codeAgentChosen) {
                    const auto groupDir = group.codeAgentDir();
                    rows.push_back(
                        field(QStringLiteral("host-code-agent-dir"), _texts.t("folder"),
                              d.ssh.codeAgentDir.value_or(QString()), typed([self](const QString &t) {
                                  const QString trimmed = t.trimmed();
                                  self->_draft->ssh.codeAgentDir = trimmed.isEmpty() ? std::nullopt
                                                                                     : std::optional<QString>(trimmed);
                              }),
                              {.placeholder = groupDir ? _texts.fromGroup(*groupDir) : _texts.t("homeFolder"),
                               .monospace = true}));
                }
            }
            section(std::move(rows), _texts.t("atStartup"), codeAgentChosen ? _texts.t("agentStartNote") : QString());
        }

        // Organization.
        {
            std::vector<QWidget *> rows;
            const auto shownEnv = d.environment ? d.environment : group.environment();
            const vault::Environment env = vault::parseEnvironment(shownEnv);
            rows.push_back(pageRow(
                QStringLiteral("host-environment"), _texts.t("environment"),
                env == vault::Environment::none ? std::optional<QString>(_texts.t("none")) : std::nullopt,
                [self, this] {
                    if (!self) return;
                    FormPages *pages = formPages().get();
                    if (!pages) return;
                    pages->pickEnvironment(self, _services, _draft->groupId, _draft->environment,
                                           [self](std::optional<QString> environment) {
                                               if (self) self->edit([&] { self->_draft->environment = environment; });
                                           });
                },
                env == vault::Environment::none ? nullptr : new EnvironmentPill(mobile::Environment(int(env)))));
            if (!serial)
                rows.push_back(pageRow(
                    QStringLiteral("host-system"), _texts.t("system"),
                    vault::OsChoice::osChoiceLabel(language, d.osChoice, _args.host ? _args.host->os : std::nullopt),
                    pickSystem));
            if (isNew() && data.hasSharedVaults()) {
                const QString label = joined ? joined->vaultLabel(_services, _vaultId) : QString();
                rows.push_back(pageRow(QStringLiteral("host-vault"), _texts.t("vault"), label, [self, this] {
                    if (!self) return;
                    FormPages *pages = formPages().get();
                    if (!pages) return;
                    pages->pickVault(self, _services, _vaultId, [self](std::optional<QString> id) {
                        if (!self) return;
                        self->edit([&] {
                            self->_vaultId = id;
                            self->_keyId.reset();
                            self->_loginId.reset();
                            ::forms::HostFormParts::leaveVault(*self->_draft);
                        });
                    });
                }));
            }
            section(std::move(rows), _texts.t("organization"));
        }
    }

    if (ssh) out.push_back(securitySection());

    if (!isNew()) {
        auto *remove = new ActionRow(_texts.t("deleteServer"),
                                     [self] {
                                         if (self) self->remove();
                                     },
                                     {.destructive = true, .key = QStringLiteral("host-delete")});
        remove->setObjectName(QStringLiteral("host-delete"));
        section({remove});
    }
    return out;
}

} // namespace mobile::forms
