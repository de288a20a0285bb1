#include "mobile/keys/LoginDetailPage.h"

#include "app/sessions/OpenVault.h"
#include "core_api/ShownText.h"
#include "data/DevicePrefs.h"
#include "data/keys/KeyTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/Drafts.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "mobile/kit/AutoSaveTrailing.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/OptionsPage.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"

#include <QTimer>
#include <QVBoxLayout>

namespace mobile::keys {

using ::keys::KeyTexts;

LoginDetailPage::LoginDetailPage(app::OpenVault &vault, std::shared_ptr<vault::Identity> login, QWidget *parent)
    : QWidget(parent), FormAutoSaving(this), _vault(vault), _stored(std::move(login))
{
    setObjectName(QStringLiteral("login-page"));
    _working = appdata::DevicePrefs::shared().autoSave ? vault::Drafts::cloneIdentity(*_stored) : _stored;
    _outer = new QVBoxLayout(this);
    _outer->setContentsMargins(0, 0, 0, 0);
    QPointer<LoginDetailPage> self(this);
    startFormAutoSave([self] { return std::any(vault::Drafts::captureIdentity(*self->_working)); },
                      [self] { return vault::Drafts::printIdentity(self->_working.get()); },
                      [self](const std::any &value) {
                          vault::Drafts::applyIdentity(*std::any_cast<std::shared_ptr<vault::Identity>>(value),
                                                       *self->_working);
                      },
                      [self] {
                          vault::Drafts::applyIdentity(*self->_working, *self->_stored);
                          self->_vault.data().changed(self->_stored->id);
                          return true;
                      });
    build();
}

LoginDetailPage::~LoginDetailPage()
{
    *_alive = false;
    deactivate();
    dispose();
    _vault.data().discardBlankEntries();
}

void LoginDetailPage::rebuildForm()
{
    if (vault::Drafts::printIdentity(_working.get()) != _shownPrint) build();
}

void LoginDetailPage::changed(bool rebuild)
{
    _shownPrint = vault::Drafts::printIdentity(_working.get());
    if (!autoSaver()) _vault.data().changed(_stored->id);
    watchForm();
    if (rebuild) {
        // Not while the row that changed is still running its handler.
        QPointer<LoginDetailPage> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->build();
        });
    }
}

QString LoginDetailPage::keyText() const
{
    const KeyTexts t(_vault.language());
    if (!_working->keyId) return t.t("none");
    const auto key = _vault.data().key(_working->keyId);
    if (!key || key->label.isEmpty()) return t.t("unnamedKey");
    return core::shownFromServer(key->label);
}

void LoginDetailPage::build()
{
    if (_page) {
        _outer->removeWidget(_page);
        _page->deleteLater();
    }
    _shownPrint = vault::Drafts::printIdentity(_working.get());
    const KeyTexts t(_vault.language());
    vault::Identity &login = *_working;
    QPointer<LoginDetailPage> self(this);
    std::vector<QWidget *> rows;
    FieldRow::Options nameOptions;
    nameOptions.placeholder = t.t("required");
    nameOptions.key = QStringLiteral("login-name");
    rows.push_back(new FieldRow(
        t.t("name"), login.label,
        [self](const QString &text) {
            if (!self) return;
            self->_working->label = text;
            self->changed();
        },
        nameOptions));
    FieldRow::Options userOptions;
    userOptions.placeholder = t.t("required");
    userOptions.key = QStringLiteral("login-user");
    rows.push_back(new FieldRow(
        t.t("user"), login.username,
        [self](const QString &text) {
            if (!self) return;
            self->_working->username = text;
            self->changed();
        },
        userOptions));
    FieldRow::Options passOptions;
    passOptions.placeholder = login.elsewhere ? t.t("onAnotherDevice") : t.t("optional");
    passOptions.secret = true;
    passOptions.key = QStringLiteral("login-password");
    rows.push_back(new FieldRow(
        t.t("password"), login.password.value_or(QString()),
        [self](const QString &text) {
            if (!self) return;
            if (text.isEmpty()) {
                self->_working->password.reset();
            } else {
                self->_working->password = text;
                self->_working->elsewhere = false;
            }
            self->changed();
        },
        passOptions));
    ValueRow::Options switchOptions;
    switchOptions.chevron = false;
    switchOptions.trailing = new HapticSwitch(
        login.deviceOnly,
        [self](bool on) {
            if (!self) return;
            self->_working->deviceOnly = on;
            self->changed();
        },
        std::nullopt, QStringLiteral("device-only-switch"));
    rows.push_back(new ValueRow(t.t("deviceKeyBadge"), switchOptions));
    ValueRow::Options keyOptions;
    keyOptions.value = keyText();
    keyOptions.key = QStringLiteral("login-key");
    keyOptions.onTap = [self] {
        if (self) self->chooseKey();
    };
    rows.push_back(new ValueRow(t.t("loginKey"), keyOptions));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Section(rows, {}));
    Tile::Parts removeParts;
    removeParts.key = QStringLiteral("login-remove");
    removeParts.title = new TextBlock(t.t("phRemoveLogin"), Ws::body, Ws::danger, 1, 0, Qt::AlignHCenter);
    removeParts.onTap = [self] {
        if (self) self->remove();
    };
    auto *removeRow = new Tile(removeParts);
    removeRow->setObjectName(removeParts.key);
    column->addWidget(new Section({removeRow}, {}));

    LargePage::Options options;
    options.back = t.t("keys");
    if (autoSaver()) options.trailing = new AutoSaveTrailing(autoSaver());
    _page = new LargePage(login.label.isEmpty() ? t.t("newLogin") : core::shownFromServer(login.label), {body},
                          options);
    _outer->addWidget(_page);
}

void LoginDetailPage::chooseKey()
{
    PhoneNavigator *navigator = PhoneNavigator::of(this);
    if (!navigator) return;
    const KeyTexts t(_vault.language());
    std::vector<Option> options;
    options.push_back({QString(), t.t("none"), nullptr, QStringLiteral("login-key-choice-none")});
    for (const auto &key : _vault.data().keys) {
        if (key->vaultId != _working->vaultId || key->trashedAt) continue;
        options.push_back({key->id, key->label.isEmpty() ? t.t("unnamedKey") : core::shownFromServer(key->label),
                           nullptr, QStringLiteral("login-key-choice-") + key->id});
    }
    QPointer<LoginDetailPage> self(this);
    navigator->push(new OptionsPage(
        t.t("loginKey"), _working->keyId.value_or(QString()), std::move(options),
        [self](const QVariant &value) {
            if (!self) return;
            const QString id = value.toString();
            self->_working->keyId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
            self->changed(true);
        },
        t.t("back")));
}

QCoro::Task<void> LoginDetailPage::remove()
{
    const KeyTexts t(_vault.language());
    const auto alive = _alive;
    const QString title = t.t("phRemoveLogin"), text = t.t("phRemoveLoginText");
    const bool yes = co_await PhoneDialogs::confirmRemove(this, title, text);
    if (!yes || !*alive) co_return;
    dispose();
    vault::AppData &data = _vault.data();
    data.remove(_stored);
    if (PhoneNavigator *navigator = PhoneNavigator::of(this)) navigator->pop();
}

} // namespace mobile::keys
