#include "app/keys/SshAgentSettingsPage.h"

#include "data/keys/KeyInspections.h"

#include "app/keys/SshAgentNative.h"
#include "app/keys/SshAgentService.h"
#include "app/keys/service/DeviceKeys.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/KitTexts.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sessions/OpenVault.h"
#include "app/shell/views/SettingsGroupPage.h"
#include "core_api/ShownText.h"
#include "data/keys/AgentTexts.h"
#include "data/keys/KeyAgentChoice.h"
#include "data/keys/SshAgentPrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/SshKey.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/Ws.h"

#include "app/channels/MethodChannel.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <set>

namespace keys {

namespace {

using kit::T;
using Pairs = l10n::TextTable::Pairs;

// The texts name the phone kit's roles of the sections they sit in, drawn in the desktop tokens of
// the same role (both follow the app's appearance).
void follow(kit::KitLabel *l, const mobile::RoleColor &colour)
{
    const mobile::RoleColor *c = &colour;
    if (c == &mobile::Ws::secondary) l->setColour(kit::ColourRole(&T::textMuted));
    else if (c == &mobile::Ws::danger) l->setColour(kit::ColourRole(&T::danger));
    else if (c == &mobile::Ws::warning) l->setColour(kit::ColourRole(&T::warning));
    else l->setColour(kit::ColourRole(&T::text));
}

kit::KitLabel *text(const QString &shown, double size, const mobile::RoleColor &colour, int weight = 400)
{
    auto *l = new kit::KitLabel(shown, T::font(size, weight), kit::ColourRole(&T::text));
    follow(l, colour);
    l->setWordWrap(true);
    return l;
}

// One row of a group: title and subtitle beside the control (12 apart), or the control under
// them (8 apart) when less than 360 px are there.
class AgentRow final : public QWidget {
public:
    // `sentence`: the title is a sentence, in the subtitles' size and colour.
    AgentRow(const QString &title, QWidget *trailing, const QString &subtitle, const QString &id, bool sentence = false,
             QWidget *parent = nullptr)
        : QWidget(parent), _trailing(trailing)
    {
        setObjectName(id);
        _box = new QBoxLayout(QBoxLayout::LeftToRight, this);
        _box->setContentsMargins(16, 10, 16, 10);
        _box->setSpacing(12);
        auto *words = new QVBoxLayout;
        words->setSpacing(2);
        words->addWidget(sentence ? text(title, 12, mobile::Ws::secondary) : text(title, 13, mobile::Ws::label));
        if (!subtitle.isEmpty()) {
            auto *sub = text(subtitle, 12, mobile::Ws::secondary);
            sub->setTextInteractionFlags(Qt::TextSelectableByMouse);
            sub->setObjectName(id + QStringLiteral("-subtitle"));
            words->addWidget(sub);
        }
        _box->addLayout(words, 1);
        if (trailing) _box->addWidget(trailing, 0, Qt::AlignVCenter);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        const auto direction = width() < 360 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        if (_box->direction() != direction) {
            _box->setDirection(direction);
            // The control 12 after the texts beside them, 8 under them.
            _box->setSpacing(direction == QBoxLayout::LeftToRight ? 12 : 8);
        }
        QWidget::resizeEvent(event);
    }

private:
    QBoxLayout *_box;
    QWidget *_trailing;
};

// A key's line: icon, label, policy menu and offer switch side by side while the widest menu
// entry and 224 px more fit; narrower, the menu takes a line of its own under the label.
class KeyChoiceRow final : public QWidget {
public:
    explicit KeyChoiceRow(int widestEntry) : _widest(widestEntry)
    {
        _column = new QVBoxLayout(this);
        _column->setContentsMargins(16, 10, 16, 10);
        _column->setSpacing(6);
        _line = new QHBoxLayout;
        _line->setSpacing(8);
        _column->addLayout(_line);
        _second = new QHBoxLayout;
        _second->setContentsMargins(24, 0, 0, 0);
        _column->addLayout(_second);
    }
    QVBoxLayout *column() const { return _column; }
    // The line's parts in order; the menu goes where the width allows.
    void setParts(QWidget *icon, QWidget *name, QWidget *menu, QWidget *offer)
    {
        _menu = menu;
        _line->addWidget(icon, 0, Qt::AlignTop);
        _line->addWidget(name, 1);
        _line->addWidget(offer);
        place();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    void place()
    {
        const bool narrow = contentsRect().width() - 32 < _widest + 224;
        if (_placed && narrow == _narrow) return;
        _placed = true;
        _narrow = narrow;
        _line->removeWidget(_menu);
        _second->removeWidget(_menu);
        if (narrow) _second->addWidget(_menu, 1);
        else _line->insertWidget(2, _menu);
    }

    QVBoxLayout *_column;
    QHBoxLayout *_line;
    QHBoxLayout *_second;
    QWidget *_menu = nullptr;
    int _widest;
    bool _narrow = false;
    bool _placed = false;
};

kit::ButtonFrame *button(const QString &label, const QString &id, std::function<void()> action)
{
    auto *b = new kit::PrimaryButton(label, std::move(action));
    b->setObjectName(id);
    return b;
}

QWidget *switchRow(const QString &title, bool value, std::function<void(bool)> onChanged, const QString &subtitle,
                   const QString &id)
{
    shell::SwitchSettingRow::Options options;
    options.subtitle = subtitle;
    options.key = id;
    auto *row = new shell::SwitchSettingRow(title, value, std::move(onChanged), options);
    row->setObjectName(id);
    return row;
}

QWidget *section(std::vector<QWidget *> rows, const QString &header, const QString &footer, const QString &id,
                 const QString &info = {})
{
    mobile::Section::Options options;
    options.header = header;
    options.footer = footer;
    options.info = info;
    auto *s = new mobile::Section(std::move(rows), options);
    s->setObjectName(id);
    return s;
}

QString timeText(const QDateTime &at)
{
    return QLocale().toString(at.time(), QLocale().timeFormat(QLocale::ShortFormat));
}

} // namespace

// --- CodeBlock ------------------------------------------------------------------------------

CodeBlock::CodeBlock(const QString &code, const QString &language, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("code-block"));
    const QString shown = [&] {
        QString t = code;
        while (!t.isEmpty() && t.back().isSpace()) t.chop(1);
        return t;
    }();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    auto *label = new kit::KitLabel(shown, T::monoFont(12), kit::ColourRole(&T::text));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    label->setObjectName(QStringLiteral("code-block-text"));
    follow(label, mobile::Ws::label);
    row->addWidget(label, 1);
    const AgentTexts texts(language);
    auto *copy = new kit::FlatButton(texts.t("copy"), nullptr);
    copy->setObjectName(QStringLiteral("code-block-copy"));
    copy->setOnPressed([this, shown, copied = texts.t("copied")] {
        QGuiApplication::clipboard()->setText(shown);
        kit::ToastOptions options;
        options.life = std::chrono::seconds(2);
        kit::showToast(this, copied, options);
    });
    row->addWidget(copy, 0, Qt::AlignTop);
}

void CodeBlock::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(mobile::Ws::separator.resolve(this), 1));
    p.setBrush(mobile::Ws::field.resolve(this));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// --- the page -------------------------------------------------------------------------------

app::SshAgentService &SshAgentSettingsPage::service() const { return *_service; }

SshAgentSettingsPage::SshAgentSettingsPage(app::OpenVault &vault, const QString &language, QWidget *parent)
    : QWidget(parent), _vault(vault), _service(&app::SshAgentService::of(vault)), _language(language)
{
    setObjectName(QStringLiteral("settings-ssh-agent"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    connect(_service, &app::SshAgentService::changed, this, [this] { refreshSoon(); });
    connect(&_service->prefs(), &SshAgentPrefs::changed, this, [this] { refreshSoon(); });
    connect(&vault.data(), &vault::AppData::updated, this, [this] { refreshSoon(); });
    _service->init();
    // The page is made once; each group is made again only when what it shows changes, so a
    // signature the agent makes leaves the keys' menus and switches (an open menu too) and the
    // place scrolled to as they are.
    const AgentTexts texts(_language);
    std::vector<QWidget *> holders;
    for (QWidget *&holder : _groups) {
        holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        holders.push_back(holder);
    }
    _column->addWidget(new shell::SettingsGroupPage(texts.t("tab"), holders, _language));
    askLoginItem();
    refresh();
}

void SshAgentSettingsPage::refreshSoon()
{
    if (_refreshQueued) return;
    _refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        _refreshQueued = false;
        refresh();
    });
}

QCoro::Task<void> SshAgentSettingsPage::askLoginItem()
{
    QPointer<SshAgentSettingsPage> self(this);
    const QString status = co_await SshAgentNative::loginItem();
    if (!self) co_return;
    _loginItem = status;
    refresh();
}

void SshAgentSettingsPage::say(const QString &shown, bool undo)
{
    kit::ToastOptions options;
    options.life = std::chrono::seconds(8);
    if (undo) {
        options.action = AgentTexts(_language).t("configRemove");
        options.actionKey = QStringLiteral("ssh-config-toast-undo");
        options.life = std::chrono::hours(24); // stays until dismissed
        QPointer<SshAgentSettingsPage> self(this);
        options.onAction = [self] {
            if (self) self->removeConfig();
        };
    }
    kit::showToast(this, shown, options);
}

QString SshAgentSettingsPage::shapeOf(Group group) const
{
    app::SshAgentService &s = *_service;
    QStringList shape;
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    switch (group) {
    case Group::agent: {
        shape << flag(s.running()) << s.socketPath().value_or(QString()) << flag(s.prefs().agentOn)
              << s.error().value_or(QString()) << _loginItem;
        if (s.running()) {
            // The lines of ~/.ssh/config are read again each time: an edit elsewhere shows.
            try {
                const wire::SshConfigInfo config = s.config();
                shape << flag(config.isLink) << flag(config.outdated) << flag(config.installed)
                      << QString::fromStdString(config.lines) << QString::fromStdString(config.shellLine);
            } catch (const std::exception &) {
                shape << QStringLiteral("no config");
            }
        }
        break;
    }
    case Group::keys: {
        // The choices as stored, but for the agent's own switch, which the agent group shows.
        auto choices = s.prefs().toJson();
        choices.erase("agentOn");
        shape << QString::fromStdString(choices.dump()) << flag(s.prefs().tampered);
        for (const vault::SshKey *key : s.usableKeys())
            shape << key->id << key->label << flag(!key->passphrase || key->passphrase->isEmpty())
                  << flag(bool(key->device)) << flag(keys::keyNeedsPassphrase(key->privateKey));
        for (const AlwaysAllowed &rule : s.prefs().always) shape << s.placeOf(rule.scope);
        break;
    }
    case Group::import:
        break;
    case Group::recent:
        for (const app::AgentPause &pause : s.pauses())
            shape << pause.asker << pause.name << QString::number(pause.refused)
                  << timeText(QDateTime::currentDateTime().addMSecs(pause.left.count()));
        for (const app::AgentUse &use : s.recentUses())
            shape << use.at.toString(Qt::ISODateWithMs) << use.key << use.app << use.purpose << flag(use.signedIt);
        break;
    }
    return shape.join(QLatin1Char('\n'));
}

void SshAgentSettingsPage::refresh()
{
    if (!_service) return;
    for (const Group group : {Group::agent, Group::keys, Group::import, Group::recent}) {
        const auto at = size_t(group);
        const QString shape = shapeOf(group);
        if (_shown[at] && *_shown[at] == shape) continue;
        _shown[at] = shape;
        QWidget *made = group == Group::agent ? agentGroup()
            : group == Group::keys            ? keysGroup()
            : group == Group::import          ? importGroup()
                                              : recentGroup();
        QLayout *holder = _groups[at]->layout();
        while (QLayoutItem *item = holder->takeAt(0)) {
            if (QWidget *old = item->widget()) {
                // A press inside may still be running: it goes after this event.
                old->hide();
                old->deleteLater();
            }
            delete item;
        }
        holder->addWidget(made);
    }
}

QWidget *SshAgentSettingsPage::agentGroup()
{
    const AgentTexts texts(_language);
    app::SshAgentService &s = *_service;
    std::vector<QWidget *> rows;
    QString running;
    if (s.running()) running = texts.t("agentRunning") + QStringLiteral("\n") + s.socketPath().value_or(QString());
    QPointer<app::SshAgentService> service = _service;
    rows.push_back(switchRow(
        texts.t("agentUse"), s.prefs().agentOn,
        [service](bool on) {
            if (service) service->setOn(on);
        },
        running, QStringLiteral("ssh-agent-switch")));
    if (s.error()) {
        auto *failed = text(texts.t("agentFailed", {{QStringLiteral("error"), *s.error()}}), 12, mobile::Ws::danger);
        failed->setContentsMargins(16, 6, 16, 6);
        failed->setObjectName(QStringLiteral("ssh-agent-error"));
        rows.push_back(failed);
    }
    if (s.running()) {
        std::optional<wire::SshConfigInfo> config;
        try {
            config = s.config();
        } catch (const std::exception &) { }
        if (config) {
            QString subtitle;
            QWidget *control = nullptr;
            if (config->isLink) {
                subtitle = texts.t("configLink");
            } else if (config->outdated || !config->installed) {
                subtitle = texts.t(config->outdated ? "configOutdated" : "configNotInstalled");
                control = button(texts.t("configSetUp"), QStringLiteral("ssh-config-setup"), [this] { setUpConfig(); });
            } else {
                subtitle = texts.t("configInstalled");
                control = button(texts.t("configRemove"), QStringLiteral("ssh-config-undo"),
                                 [this] { removeConfig(); });
            }
            rows.push_back(new AgentRow(texts.t("configTitle"), control, subtitle, QStringLiteral("ssh-config-row")));
            auto *extra = new QWidget;
            auto *column = new QVBoxLayout(extra);
            column->setContentsMargins(16, 6, 16, 10);
            column->setSpacing(6);
            if (config->isLink) column->addWidget(new CodeBlock(QString::fromStdString(config->lines), _language));
            column->addWidget(text(texts.t("oneTerminal"), 13, mobile::Ws::label));
            column->addWidget(text(texts.t("oneTerminalText"), 12, mobile::Ws::secondary));
            auto *code = new CodeBlock(QString::fromStdString(config->shellLine), _language);
            code->setObjectName(QStringLiteral("ssh-agent-one-terminal"));
            column->addWidget(code);
            rows.push_back(extra);
        }
    }
    if (_loginItem != QLatin1String("unsupported")) {
        const bool on = _loginItem == QLatin1String("enabled") || _loginItem == QLatin1String("requiresApproval");
        rows.push_back(switchRow(
            texts.t("startAtLogin"), on, [this](bool value) { setLoginItem(value); },
            _loginItem == QLatin1String("requiresApproval") ? texts.t("startAtLoginApprove") : QString(),
            QStringLiteral("ssh-agent-login-item")));
    }
    return section(rows, texts.t("agentTitle"), {}, QStringLiteral("ssh-agent-group-agent"), texts.t("agentUseText"));
}

QWidget *SshAgentSettingsPage::keysGroup()
{
    const AgentTexts texts(_language);
    app::SshAgentService &s = *_service;
    std::vector<QWidget *> rows;
    if (s.prefs().tampered) {
        auto *banner = text(texts.t("rulesTampered"), 12, mobile::Ws::warning);
        banner->setContentsMargins(16, 10, 16, 10);
        banner->setObjectName(QStringLiteral("ssh-agent-rules-tampered-banner"));
        rows.push_back(banner);
    }
    const auto usable = s.usableKeys();
    if (usable.empty()) {
        auto *empty = text(texts.t("keysEmpty"), 13, mobile::Ws::secondary);
        empty->setContentsMargins(16, 10, 16, 10);
        empty->setObjectName(QStringLiteral("ssh-agent-keys-empty"));
        rows.push_back(empty);
    }
    int offered = 0;
    QPointer<app::SshAgentService> service = _service;
    for (const vault::SshKey *key : usable) {
        const KeyAgentChoice choice = s.prefs().choiceFor(key->id);
        if (choice.offered) ++offered;
        const QString keyId = key->id;
        auto *icon = new kit::AnyIcon(kit::QvGlyph::key, 16, kit::ColourRole(&T::textMuted));
        auto *name = text(key->label.isEmpty() ? texts.t("askKey") : core::shownFromServer(key->label), 13,
                          mobile::Ws::label, 500);
        auto *menu = new QComboBox;
        menu->setObjectName(QStringLiteral("ssh-agent-policy-") + keyId);
        menu->addItem(texts.t("policyAsk"), QStringLiteral("ask"));
        for (int minutes : {5, 15, 60})
            menu->addItem(texts.t("policyRemember", {{QStringLiteral("minutes"), QString::number(minutes)}}),
                          QStringLiteral("remember:") + QString::number(minutes));
        menu->addItem(texts.t("policyAlways"), QStringLiteral("always"));
        const QString current = choice.policy == AgentPolicy::always ? QStringLiteral("always")
            : choice.policy == AgentPolicy::remember ? QStringLiteral("remember:") + QString::number(choice.minutes)
                                                     : QStringLiteral("ask");
        menu->setCurrentIndex(std::max(0, menu->findData(current)));
        menu->setEnabled(choice.offered);
        connect(menu, &QComboBox::activated, menu, [service, keyId, menu](int index) {
            if (!service) return;
            const QString value = menu->itemData(index).toString();
            KeyAgentChoice next = service->prefs().choiceFor(keyId);
            if (value == QLatin1String("ask")) next.policy = AgentPolicy::ask;
            else if (value == QLatin1String("always")) next.policy = AgentPolicy::always;
            else {
                next.policy = AgentPolicy::remember;
                next.minutes = value.section(QLatin1Char(':'), -1).toInt();
            }
            service->setChoice(keyId, next);
        });
        auto *offer = new mobile::HapticSwitch(choice.offered, [service, keyId](bool value) {
            if (!service) return;
            KeyAgentChoice next = service->prefs().choiceFor(keyId);
            next.offered = value;
            service->setChoice(keyId, next);
        });
        offer->setObjectName(QStringLiteral("ssh-agent-offer-") + keyId);
        offer->setToolTip(texts.t("keyOffer"));
        int widest = 0;
        const QFontMetrics entries(T::font(12));
        for (int i = 0; i < menu->count(); ++i) widest = std::max(widest, entries.horizontalAdvance(menu->itemText(i)));
        auto *row = new KeyChoiceRow(widest);
        row->setObjectName(QStringLiteral("ssh-agent-key-") + keyId);
        row->setParts(icon, name, menu, offer);
        QVBoxLayout *column = row->column();
        const bool noPassphrase = !key->passphrase || key->passphrase->isEmpty();
        if (!key->device && noPassphrase && keys::keyNeedsPassphrase(key->privateKey)) {
            auto *warn = text(texts.t("keyNeedsPassphrase"), 12, mobile::Ws::warning);
            warn->setContentsMargins(24, 0, 0, 0);
            column->addWidget(warn);
        }
        std::vector<AlwaysAllowed> grants;
        for (const AlwaysAllowed &rule : s.prefs().always)
            if (rule.keyId == keyId) grants.push_back(rule);
        if (!grants.empty()) {
            auto *chips = new QHBoxLayout;
            chips->setContentsMargins(24, 0, 0, 0);
            chips->addWidget(text(texts.t("alwaysList", {{QStringLiteral("apps"), QString()}}).trimmed(), 12,
                                  mobile::Ws::secondary));
            for (const AlwaysAllowed &grant : grants) {
                auto *chip = new kit::FlatButton(core::shownFromServer(grant.appName) + QStringLiteral(" · ") +
                                                     core::shownFromServer(s.placeOf(grant.scope)) +
                                                     QStringLiteral("  ×"),
                                                 nullptr);
                chip->setObjectName(QStringLiteral("ssh-agent-always-") + keyId);
                chip->setToolTip(texts.t("alwaysForget"));
                chip->setOnPressed([service, grant] {
                    if (service) service->forgetAlways(grant.keyId, grant.appId, grant.scope);
                });
                chips->addWidget(chip);
            }
            chips->addStretch(1);
            column->addLayout(chips);
        }
        rows.push_back(row);
    }
    rows.push_back(switchRow(
        texts.t("terminalsRemember"), s.prefs().rememberInTerminals,
        [service](bool on) {
            if (service) service->setRememberInTerminals(on);
        },
        texts.t("terminalsRememberSub"), QStringLiteral("ssh-agent-terminals-remember")));
    return section(rows, texts.t("keysTitle"), offered > 5 ? texts.t("tooManyKeys") : QString(),
                   QStringLiteral("ssh-agent-group-keys"));
}

QWidget *SshAgentSettingsPage::importGroup()
{
    const AgentTexts texts(_language);
    QPointer<SshAgentSettingsPage> self(this);
    // The button carries the import glyph ("file_download").
    auto *open = new kit::PrimaryButton(
        texts.t("importButton"),
        [self] {
            if (self && self->_service) showKeyImport(self, self->_vault, *self->_service, self->_language);
        },
        std::nullopt, kit::AnyIcon::Source(char32_t(0xe2c4)));
    open->setObjectName(QStringLiteral("ssh-import-open"));
    auto *row = new AgentRow(texts.t("importText"), open, {}, QStringLiteral("ssh-import-row"), true);
    return section({row}, texts.t("importTitle"), {}, QStringLiteral("ssh-agent-group-import"));
}

QWidget *SshAgentSettingsPage::recentGroup()
{
    const AgentTexts texts(_language);
    app::SshAgentService &s = *_service;
    std::vector<QWidget *> rows;
    QPointer<app::SshAgentService> service = _service;
    for (const app::AgentPause &pause : s.pauses()) {
        const QDateTime until = QDateTime::currentDateTime().addMSecs(pause.left.count());
        const QString asker = pause.asker;
        auto *resume = button(texts.t("pausedResume"), QStringLiteral("ssh-agent-resume-") + asker, [service, asker] {
            if (service) service->resume(asker);
        });
        rows.push_back(new AgentRow(core::shownFromServer(pause.name), resume,
                                    texts.t("pausedText",
                                            {{QStringLiteral("time"), timeText(until)},
                                             {QStringLiteral("count"), QString::number(pause.refused)}}),
                                    QStringLiteral("ssh-agent-paused-") + asker));
    }
    const auto &uses = s.recentUses();
    if (uses.empty() && rows.empty()) {
        auto *none = text(texts.t("recentNone"), 13, mobile::Ws::secondary);
        none->setContentsMargins(16, 10, 16, 10);
        none->setObjectName(QStringLiteral("ssh-agent-recent-none"));
        rows.push_back(none);
    }
    int shown = 0;
    for (const app::AgentUse &use : uses) {
        if (++shown > 8) break;
        const QString key = core::shownFromServer(use.key), app = core::shownFromServer(use.app);
        const QString title = use.signedIt
            ? texts.t("recentSigned",
                      {{QStringLiteral("key"), key},
                       {QStringLiteral("app"), app},
                       {QStringLiteral("purpose"), use.purpose}})
            : texts.t("recentRefused", {{QStringLiteral("key"), key}, {QStringLiteral("app"), app}});
        auto *at = text(timeText(use.at), 12, mobile::Ws::secondary);
        rows.push_back(new AgentRow(title, at, {}, QStringLiteral("ssh-agent-recent")));
    }
    return section(rows, texts.t("recentTitle"), {}, QStringLiteral("ssh-agent-group-recent"));
}

QCoro::Task<void> SshAgentSettingsPage::setUpConfig()
{
    QPointer<SshAgentSettingsPage> self(this);
    const AgentTexts texts(_language);
    wire::SshConfigInfo config;
    try {
        config = _service->config();
    } catch (const std::exception &error) {
        say(core::shownError(error));
        co_return;
    }
    auto *content = new QWidget;
    content->setFixedWidth(520);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new CodeBlock(QString::fromStdString(config.lines), _language));
    column->addWidget(kit::dialogMessage(texts.t(config.exists ? "configDialogText" : "configDialogNoFile"), 520));
    if (!config.otherAgents.empty()) {
        column->addWidget(text(texts.t("configOtherAgents"), 13, mobile::Ws::warning));
        QStringList lines;
        for (const std::string &line : config.otherAgents) lines << core::shownFromServer(QString::fromStdString(line));
        auto *others = new kit::KitLabel(lines.join(QLatin1Char('\n')), T::monoFont(12), kit::ColourRole(&T::text));
        others->setObjectName(QStringLiteral("ssh-config-other-agents"));
        follow(others, mobile::Ws::label);
        column->addWidget(others);
    }
    auto *cancel = new kit::FlatButton(kit::KitTexts::of(this).cancel, nullptr);
    cancel->setObjectName(QStringLiteral("ssh-config-cancel"));
    cancel->setOnPressed([cancel] { kit::closeDialogWith(cancel, false); });
    auto *add = new kit::PrimaryButton(texts.t("configAdd"), nullptr);
    add->setObjectName(QStringLiteral("ssh-config-confirm"));
    add->setOnPressed([add] { kit::closeDialogWith(add, true); });
    auto *card = new kit::DialogCard(texts.t("configDialogTitle"), content, {cancel, add});
    const kit::ModalOptions options;
    const std::optional<QVariant> answer = co_await kit::openDialog(this, card, options);
    if (!self || !answer || !answer->toBool()) co_return;
    try {
        auto installing = _service->installConfig();
        const std::optional<std::string> copy = co_await std::move(installing);
        if (!self) co_return;
        say(copy ? texts.t("configAdded", {{QStringLiteral("path"), QString::fromStdString(*copy)}})
                 : texts.t("configAddedNew"),
            true);
    } catch (const std::exception &error) {
        if (self) say(core::shownError(error));
    }
    if (self) refresh();
}

QCoro::Task<void> SshAgentSettingsPage::removeConfig()
{
    QPointer<SshAgentSettingsPage> self(this);
    const AgentTexts texts(_vault.language());
    try {
        auto removing = _service->removeConfig();
        const std::optional<std::string> copy = co_await std::move(removing);
        if (!self) co_return;
        say(texts.t("configRemoved",
                    {{QStringLiteral("path"), copy ? QString::fromStdString(*copy) : QStringLiteral("-")}}));
    } catch (const std::exception &error) {
        if (self) say(core::shownError(error));
    }
    if (self) refresh();
}

QCoro::Task<void> SshAgentSettingsPage::setLoginItem(bool on)
{
    QPointer<SshAgentSettingsPage> self(this);
    const AgentTexts texts(_language);
    try {
        const QString status = co_await SshAgentNative::setLoginItem(on);
        if (!self) co_return;
        _loginItem = status;
        refresh();
        if (status == QLatin1String("requiresApproval")) say(texts.t("startAtLoginApprove"));
    } catch (const channels::PlatformException &error) {
        if (self)
            say(texts.t("startAtLoginFailed",
                        {{QStringLiteral("error"), error.message().isEmpty() ? error.code() : error.message()}}));
    } catch (const std::exception &error) {
        if (self) say(texts.t("startAtLoginFailed", {{QStringLiteral("error"), core::shownError(error)}}));
    }
}

// --- the import from ~/.ssh -----------------------------------------------------------------

QCoro::Task<void> showKeyImport(QWidget *context, app::OpenVault &vault, app::SshAgentService &service,
                                QString language)
{
    QPointer<QWidget> page(context);
    QPointer<app::SshAgentService> agent(&service);
    const AgentTexts texts(language);
    const auto toast = [page](const QString &shown) {
        if (!page) return;
        kit::ToastOptions options;
        options.life = std::chrono::seconds(8);
        kit::showToast(page, shown, options);
    };
    std::vector<wire::FoundSshKey> found;
    try {
        found = service.scanKeys();
    } catch (const std::exception &error) {
        toast(core::shownError(error));
        co_return;
    }
    const QSet<QString> inVault = service.vaultPublicKeys();
    const auto isInVault = [&inVault](const wire::FoundSshKey &key) {
        return key.publicKey && inVault.contains(vault::AppData::sameKey(QString::fromStdString(*key.publicKey)));
    };
    auto selected = std::make_shared<std::set<std::string>>();
    auto passphrases = std::make_shared<std::map<std::string, QString>>();
    for (const auto &key : found)
        if (!isInVault(key)) selected->insert(key.path);

    // The choice.
    auto *content = new QWidget;
    content->setFixedWidth(520);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *cancel = new kit::FlatButton(kit::KitTexts::of(context).cancel, nullptr);
    cancel->setObjectName(QStringLiteral("ssh-import-cancel"));
    cancel->setOnPressed([cancel] { kit::closeDialogWith(cancel, false); });
    std::vector<QWidget *> actions{cancel};
    if (found.empty()) {
        column->addWidget(kit::dialogMessage(texts.t("importNone"), 520));
    } else {
        column->addWidget(kit::dialogMessage(texts.t("importText"), 520));
        auto *confirm = new kit::PrimaryButton(QString(), nullptr);
        confirm->setObjectName(QStringLiteral("ssh-import-confirm"));
        confirm->setOnPressed([confirm] { kit::closeDialogWith(confirm, true); });
        const auto count = [confirm, selected, texts] {
            confirm->setLabel(texts.t("importDo", {{QStringLiteral("count"), QString::number(selected->size())}}),
                              std::nullopt);
            confirm->setEnabled(!selected->empty());
        };
        for (const auto &key : found) {
            const QString name = core::shownFromServer(QString::fromStdString(key.file));
            auto *box = new QCheckBox(name);
            box->setFont(T::monoFont(13));
            box->setObjectName(QStringLiteral("ssh-import-") + QString::fromStdString(key.file));
            const bool already = isInVault(key);
            box->setChecked(selected->contains(key.path));
            box->setEnabled(!already);
            column->addWidget(box);
            QStringList parts;
            for (const auto &part : {key.description, key.note})
                if (part && !part->empty()) parts << core::shownFromServer(QString::fromStdString(*part));
            if (already) parts << texts.t("importAlready");
            if (key.encrypted) parts << texts.t("importLocked");
            if (!parts.isEmpty()) {
                auto *sub = text(parts.join(QStringLiteral("  ·  ")), 11, mobile::Ws::secondary);
                sub->setContentsMargins(24, 0, 0, 0);
                column->addWidget(sub);
            }
            kit::Field *field = nullptr;
            if (key.encrypted) {
                kit::Field::Options options;
                options.secret = true;
                options.label = texts.t("importPassphrase");
                field = new kit::Field(options);
                field->setObjectName(QStringLiteral("ssh-import-passphrase-") + QString::fromStdString(key.file));
                field->setContentsMargins(24, 0, 0, 0);
                field->setVisible(box->isChecked());
                QObject::connect(
                    field, &kit::Field::changed, field,
                    [passphrases, path = key.path](const QString &typed) { (*passphrases)[path] = typed; });
                column->addWidget(field);
            }
            QObject::connect(box, &QCheckBox::toggled, box, [selected, path = key.path, field, count](bool on) {
                if (on) selected->insert(path);
                else selected->erase(path);
                if (field) field->setVisible(on);
                count();
            });
        }
        count();
        actions.push_back(confirm);
    }
    auto *card = new kit::DialogCard(texts.t("importTitle"), content, actions);
    card->setObjectName(QStringLiteral("ssh-import-dialog"));
    const kit::ModalOptions options;
    const std::optional<QVariant> answer = co_await kit::openDialog(context, card, options);
    if (!page || !agent || !answer || !answer->toBool()) co_return;

    // The import.
    struct Imported {
        QString name;
        std::shared_ptr<vault::SshKey> key;
        std::string path;
        QString text;
    };
    std::vector<Imported> imported;
    for (const auto &entry : found) {
        if (!selected->contains(entry.path)) continue;
        const QString name = QString::fromStdString(entry.file);
        try {
            const QString keyText = service.readKey(QString::fromStdString(entry.path));
            const QString passphrase = passphrases->count(entry.path) ? passphrases->at(entry.path) : QString();
            std::optional<QString> found;
            if (entry.publicKey) found = QString::fromStdString(*entry.publicKey);
            const std::optional<QString> publicKey = service.publicOf(keyText, passphrase, found);
            if (!publicKey) {
                toast(texts.t("importWrongPassphrase", {{QStringLiteral("file"), core::shownFromServer(name)}}));
                continue;
            }
            auto key = std::make_shared<vault::SshKey>();
            key->label = name;
            key->privateKey = keyText;
            key->publicKey = *publicKey;
            if (!passphrase.isEmpty()) key->passphrase = passphrase;
            vault.data().add(key);
            imported.push_back({name, key, entry.path, keyText});
        } catch (const std::exception &error) {
            toast(texts.t("deleteFailed",
                          {{QStringLiteral("file"), core::shownFromServer(name)},
                           {QStringLiteral("error"), core::shownError(error)}}));
        }
    }
    if (imported.empty()) co_return;
    vault::AppData &data = vault.data();
    data.changed();
    co_await data.flush();
    if (!agent) co_return;
    co_await agent->pushKeys();
    if (!page) co_return;
    toast(texts.t("importDone", {{QStringLiteral("count"), QString::number(imported.size())}}));

    // Only keys read back from the written vault as the very text read may lose their file.
    std::vector<Imported> confirmed;
    for (const Imported &entry : imported) {
        const auto &keys = vault.data().keys;
        const bool there = std::any_of(keys.begin(), keys.end(),
                                       [&](const auto &k) { return k.get() == entry.key.get(); });
        if (there && app::SshAgentService::sameSecret(entry.key->privateKey, entry.text)) confirmed.push_back(entry);
    }
    if (confirmed.empty()) co_return;
    auto *deleteContent = new QWidget;
    deleteContent->setFixedWidth(500);
    auto *deleteColumn = new QVBoxLayout(deleteContent);
    deleteColumn->setContentsMargins(0, 0, 0, 0);
    QStringList files;
    for (const Imported &entry : confirmed) files << QStringLiteral("~/.ssh/") + core::shownFromServer(entry.name);
    auto *list = new kit::KitLabel(files.join(QLatin1Char('\n')), T::monoFont(12), kit::ColourRole(&T::text));
    list->setLineHeight(1.5);
    list->setObjectName(QStringLiteral("ssh-delete-files"));
    follow(list, mobile::Ws::label);
    deleteColumn->addWidget(list);
    deleteColumn->addWidget(kit::dialogMessage(texts.t("deleteText"), 500));
    auto *keep = new kit::FlatButton(texts.t("deleteKeep"), nullptr);
    keep->setObjectName(QStringLiteral("ssh-delete-keep"));
    keep->setOnPressed([keep] { kit::closeDialogWith(keep, false); });
    auto *remove = new kit::PrimaryButton(texts.t("deleteDo"), nullptr, T::danger());
    remove->setObjectName(QStringLiteral("ssh-delete-confirm"));
    remove->setOnPressed([remove] { kit::closeDialogWith(remove, true); });
    auto *deleteCard = new kit::DialogCard(texts.t("deleteTitle"), deleteContent, {keep, remove});
    deleteCard->setObjectName(QStringLiteral("ssh-delete-dialog"));
    const std::optional<QVariant> deleteAnswer = co_await kit::openDialog(page, deleteCard, options);
    if (!page || !agent || !deleteAnswer || !deleteAnswer->toBool()) co_return;
    int deleted = 0;
    for (const Imported &entry : confirmed) {
        try {
            const QString path = QString::fromStdString(entry.path);
            auto deleting = agent->deleteOriginal(path, entry.text);
            co_await std::move(deleting);
            ++deleted;
        } catch (const std::exception &error) {
            toast(texts.t("deleteFailed",
                          {{QStringLiteral("file"), core::shownFromServer(entry.name)},
                           {QStringLiteral("error"), core::shownError(error)}}));
        }
        if (!agent) co_return;
    }
    toast(texts.t("deleteDone", {{QStringLiteral("count"), QString::number(deleted)}}));
}

} // namespace keys
