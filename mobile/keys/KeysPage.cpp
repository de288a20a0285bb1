#include "mobile/keys/KeysPage.h"

#include "app/keys/service/DeviceKeys.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "core_api/ShownText.h"
#include "data/DevicePrefs.h"
#include "data/keys/KeyNotes.h"
#include "data/keys/KeyTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/Identity.h"
#include "data/vault/ListChoices.h"
#include "data/vault/SshKey.h"
#include "mobile/hosts/PhoneImport.h"
#include "mobile/hosts/PhoneList.h"
#include "mobile/hosts/ServerCards.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/keys/GenerateKeySheet.h"
#include "mobile/keys/KeyDetailPage.h"
#include "mobile/keys/LoginDetailPage.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FieldFrame.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/RolePalette.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/kit/TextBlock.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLayoutItem>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace mobile::keys {

using ::keys::KeychainItem;
using ::keys::KeyTexts;

namespace {

vault::TransferSelection keySelection(const std::shared_ptr<vault::SshKey> &key)
{
    vault::TransferSelection selection;
    selection.keyIds = {key->id};
    return selection;
}

vault::TransferSelection loginSelection(const std::shared_ptr<vault::Identity> &login)
{
    vault::TransferSelection selection;
    selection.identityIds = {login->id};
    return selection;
}

constexpr char32_t personIcon = 0xe7fd;    // "person"
constexpr char32_t personAddIcon = 0xe7fe; // "person_add"
constexpr char32_t sparklesIcon = 0xe65f;  // "auto_awesome"
constexpr char32_t shieldIcon = 0xe32a;    // "security": a key held in secure hardware
constexpr char32_t moveIcon = 0xe8d4;      // "swap_horiz"
constexpr char32_t editIcon = 0xe3c9;      // "edit"
constexpr char32_t warningIcon = 0xe002;   // "warning"

// "SHA256:" and the first 12 characters of the fingerprint, then "…"; empty without one.
QString phoneFingerprint(const QString &publicKey)
{
    const QString full = ::keys::shortFingerprint(publicKey);
    if (full.isEmpty()) return {};
    return full.left(int(qstrlen("SHA256:")) + 12) + QChar(0x2026);
}

QString keyType(const vault::SshKey &key)
{
    return key.publicKey.trimmed().isEmpty() ? QString() : ::keys::keyTypeLabel(key.publicKey);
}

// The line under a key's name that says where its private part is: only for device-only keys.
QString deviceLine(const vault::SshKey &key, const KeyTexts &t)
{
    if (!key.deviceOnly) return {};
    return key.elsewhere ? t.t("onAnotherDevice") : t.t("deviceKeyBadge");
}

QString kindLine(const vault::SshKey &key, const KeyTexts &t)
{
    if (key.publicKey.trimmed().startsWith(QLatin1String("sk-"))) return t.t("kindSecurity");
    if (key.device) {
        const QString where = ::keys::DeviceKeys::isHere(key.device)
            ? t.t("deviceKeyBadge")
            : t.t("deviceKeyElsewhere",
                  {{QStringLiteral("device"),
                    key.device->device.isEmpty() ? t.t("unknownDevice") : core::shownFromServer(key.device->device)}});
        return t.t("kindDevice") + QStringLiteral(" \u00b7 ") + where;
    }
    if (key.certificate && !key.certificate->trimmed().isEmpty()) return t.t("kindCertificate");
    return {};
}

// The count at a tile's end, announced by its label.
QWidget *footerCount(int count, const QString &label)
{
    auto *text = new TextBlock(QString::number(count), Ws::footnote, Ws::tertiary, 1, 0, Qt::AlignRight);
    text->setAccessibleName(label);
    return text;
}

} // namespace

struct KeysPage::Card {
    std::shared_ptr<vault::SshKey> key;
    std::shared_ptr<vault::Identity> login;
    bool compact = false;
    bool writable = false;
    bool sharedVaults = false;
    QString label;
    QString title;
    std::optional<QString> badge;
    int uses = 0;
    // A key's.
    std::optional<QString> note;
    bool deviceKey = false;
    QString device;
    QString kind;
    QString type;
    QString fingerprint;
    QString usage;
    // A login's.
    QString user;
    QString with;
    bool named = false;
    bool hasKey = false;
    bool operator==(const Card &) const = default;
};

QWidget *keysPage(PhoneKeysServices services) { return new KeysPage(services); }

KeysPage::KeysPage(PhoneKeysServices services, QWidget *parent)
    : QWidget(parent), _services(services), _vault(services.get<app::OpenVault>()),
      _view(::keys::KeychainView::of(_vault.data(), _vault.language())),
      _rebuilds(
          this, [this]() -> QWidget * { return _page; }, [this] { refresh(); })
{
    setObjectName(QStringLiteral("keys-page"));
    const KeyTexts t(_vault.language());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    QPointer<KeysPage> self(this);
    auto *searchRow = new hosts::ListSearchRow({.fieldKey = QStringLiteral("keys-search"),
                                                .placeholder = t.t("searchKeys"),
                                                .optionsKey = QStringLiteral("list-options-keys"),
                                                .optionsLabel = t.t("viewAndSort"),
                                                .onOptions = [self] {
                                                    if (self) self->listOptions();
                                                }});
    _search = searchRow->field();
    _searchRow = searchRow;
    connect(searchRow, &hosts::ListSearchRow::changed, this, [this](const QString &text) {
        _query = text;
        scheduleRebuild();
    });

    auto *addButton = new BarButton(
        kit::QvGlyph::add, t.t("generateKey"),
        [self] {
            if (self) self->add();
        },
        std::nullopt, QStringLiteral("keys-add"));

    auto *body = new QWidget;
    _body = new QVBoxLayout(body);
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(0);
    LargePage::Options options;
    options.trailing = addButton;
    options.search = _searchRow;
    _page = new LargePage(t.t("keys"), {body}, options);
    outer->addWidget(_page);

    _cards = new hosts::CardSections([this](const kit::RowsModel &cards, int row) {
        const Card card = cards.value<Card>(row);
        return card.key ? keyCard(card) : loginCard(card);
    });
    _body->addWidget(_cards);
    _body->addStretch(1);

    // The cards follow the vault one by one, so a card swiped open or held stays under the finger.
    connect(&_vault.data(), &vault::AppData::updated, this, [this] { dataChanged(); });
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, [this] { dataChanged(); });
    refresh();
}

KeysPage::~KeysPage() { *_alive = false; }

void KeysPage::dataChanged()
{
    // Labels, notes and counts follow the data; a keystroke only filters what is worked out here.
    _view->refreshIfStale();
    scheduleRebuild();
}

void KeysPage::scheduleRebuild() { _rebuilds.schedule(); }

void KeysPage::rebuildNow() { refresh(); }

void KeysPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _rebuilds.resized();
}

void KeysPage::showState(State state)
{
    if (state == _state) return;
    _state = state;
    if (_stateView) {
        _stateView->hide();
        _stateView->deleteLater();
        _stateView = nullptr;
    }
    _cards->setVisible(state == State::cards);
    if (state == State::cards) return;
    const KeyTexts t(_vault.language());
    QPointer<KeysPage> self(this);
    EmptyView *view = nullptr;
    if (state == State::empty) {
        view = new EmptyView(
            kit::QvGlyph::key, t.t("noKeysTitle"), t.t("noKeysText"), t.t("generateKey"),
            [self] {
                // The personal vault, whatever the scope.
                if (self) GenerateKeySheet::open(self, self->_vault, std::nullopt);
            },
            QStringLiteral("keys-empty-generate"));
        view->setObjectName(QStringLiteral("keys-empty"));
    } else {
        view = new EmptyView(kit::QvGlyph::key, t.t("noMatch"), QString());
        view->setObjectName(QStringLiteral("keys-no-match"));
    }
    _stateView = new QWidget;
    auto *column = new QVBoxLayout(_stateView);
    column->setContentsMargins(0, 60, 0, 0);
    column->addWidget(view);
    _body->insertWidget(0, _stateView);
}

void KeysPage::refresh()
{
    _rebuilds.starting();
    _searchRow->setVisible(!_view->empty());
    if (_view->empty()) {
        _cards->setSections({}, false, 1);
        showState(State::empty);
        return;
    }
    const vault::ListChoice choice = vault::ListChoices::of(vault::ListKind::keys());
    const std::vector<::keys::KeychainSection> sections = _view->phoneSections(_query, choice);
    std::vector<hosts::CardSections::Part> parts;
    for (const ::keys::KeychainSection &section : sections) {
        const QString name = section.name.value_or(QString());
        hosts::CardSections::Part part{
            name, section.title, QStringLiteral("keys-section-") + name, QStringLiteral("keys-grid-") + name, {}};
        for (const KeychainItem &item : section.items)
            part.cards.push_back(
                {item.key ? item.key->id : item.login->id, QVariant::fromValue(card(item, !choice.tiles()))});
        parts.push_back(std::move(part));
    }
    _cards->setSections(std::move(parts), choice.tiles(), _rebuilds.columns());
    showState(sections.empty() ? State::noMatch : State::cards);
}

KeysPage::Card KeysPage::card(const KeychainItem &item, bool compact) const
{
    const vault::AppData &data = _vault.data();
    const KeyTexts t(_vault.language());
    Card card;
    card.key = item.key;
    card.login = item.login;
    card.compact = compact;
    card.sharedVaults = data.hasSharedVaults();
    if (const auto &key = item.key) {
        card.writable = data.canWriteIn(key->vaultId);
        card.label = key->label;
        card.title = core::shownFromServer(_view->displayName(item));
        card.badge = _view->vaultBadge(key->vaultId);
        card.uses = _view->useCount(key->id);
        card.note = _view->note(key->id);
        card.deviceKey = bool(key->device);
        card.device = deviceLine(*key, t);
        card.kind = kindLine(*key, t);
        card.type = keyType(*key);
        card.fingerprint = phoneFingerprint(key->publicKey);
        card.usage = card.uses == 0 ? t.t("notUsed") : t.count("usedOn", card.uses);
        return card;
    }
    const auto &login = item.login;
    card.writable = data.canWriteIn(login->vaultId);
    card.label = login->label;
    card.with = core::shownFromServer(_view->loginWith(*login));
    card.named = !login->label.isEmpty();
    card.user = core::shownFromServer(login->username);
    card.uses = _view->useCount(login->id);
    card.badge = _view->vaultBadge(login->vaultId);
    card.hasKey = bool(data.key(login->keyId));
    card.title = card.named ? core::shownFromServer(login->label) : !card.user.isEmpty() ? card.user : t.t("newLogin");
    return card;
}

QWidget *KeysPage::keyCard(const Card &c)
{
    const std::shared_ptr<vault::SshKey> key = c.key;
    const KeyTexts t(_vault.language());
    const bool compact = c.compact;
    const QString &name = c.title;

    hosts::VaultCard::Parts parts;
    parts.icon = new hosts::CardIcon(c.deviceKey ? kit::AnyIcon::Source(shieldIcon) : kit::QvGlyph::key, compact);
    parts.title = name;
    if (compact) {
        if (c.note) {
            parts.subtitle = *c.note;
        } else if (!c.device.isEmpty()) {
            parts.subtitle = c.device;
        } else {
            QStringList bits;
            if (!c.type.isEmpty()) bits << c.type;
            if (!c.fingerprint.isEmpty()) bits << c.fingerprint;
            parts.subtitle = bits.join(QStringLiteral("  "));
            parts.monospaced = true;
        }
    } else {
        parts.subtitle = !c.device.isEmpty() ? c.device : !c.kind.isEmpty() ? c.kind : c.type;
    }
    if (c.badge) parts.badges.push_back(new hosts::CardBadge(*c.badge, Ws::shared));
    if (!compact) {
        auto *bottom = new QWidget;
        auto *row = new QHBoxLayout(bottom);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        if (c.note) {
            auto *mark = new IconSquare(kit::AnyIcon::Source(warningIcon), Ws::warning, 14, false);
            row->addWidget(mark);
            row->addWidget(new TextBlock(*c.note, Ws::caption.sized(12), Ws::warning, 1), 1);
        } else {
            auto *text = new TextBlock(c.fingerprint.isEmpty() ? c.kind : c.fingerprint, Ws::caption.sized(12),
                                       Ws::tertiary, 1);
            if (!c.fingerprint.isEmpty()) text->setFont(kit::T::monoFont(12));
            row->addWidget(text, 1);
        }
        row->addWidget(footerCount(c.uses, c.usage));
        parts.bottomRow = bottom;
    }
    parts.compact = compact;
    parts.key = QStringLiteral("keyrow-") + c.label;
    QPointer<KeysPage> self(this);
    if (c.writable)
        parts.onTap = [self, key] {
            if (self) self->openKey(key);
        };
    auto *card = new hosts::VaultCard(parts);
    card->setObjectName(parts.key);
    card->setAccessibleName(name);
    connect(card, &hosts::VaultCard::liftReleased, this, [self, key](QPoint) {
        if (self) self->keyMenu(key);
    });
    if (!c.writable) return card;
    std::vector<SwipeAction> actions;
    actions.push_back(SwipeAction{t.t("edit"), kit::AnyIcon::Source(editIcon), Ws::actionNeutral,
                                  [self, key] {
                                      if (self) self->openKey(key);
                                  },
                                  QStringLiteral("key-swipe-edit-") + c.label});
    if (c.sharedVaults)
        actions.push_back(SwipeAction{t.t("vault"), kit::AnyIcon::Source(moveIcon), Ws::actionNeutral,
                                      [self, name, key] {
                                          if (self) self->transfer(name, keySelection(key), key->vaultId);
                                      },
                                      QStringLiteral("key-swipe-vault-") + c.label});
    actions.push_back(SwipeAction{t.t("delete"), kit::QvGlyph::trash, Ws::actionDanger,
                                  [self, key] {
                                      if (self) self->removeKey(key);
                                  },
                                  QStringLiteral("key-swipe-delete-") + c.label});
    auto *swipe = new SwipeRow(card, std::move(actions));
    swipe->setObjectName(QStringLiteral("key-swipe-") + c.label);
    card->setAutoFillBackground(false);
    return swipe;
}

QWidget *KeysPage::loginCard(const Card &c)
{
    const std::shared_ptr<vault::Identity> login = c.login;
    const KeyTexts t(_vault.language());
    const bool compact = c.compact;

    hosts::VaultCard::Parts parts;
    parts.icon = new hosts::CardIcon(kit::AnyIcon::Source(personIcon), compact);
    parts.title = c.title;
    if (compact) {
        QStringList bits;
        if (c.named && !c.user.isEmpty()) bits << c.user;
        bits << c.with;
        parts.subtitle = bits.join(QStringLiteral(" \u00b7 "));
    } else if (c.named && !c.user.isEmpty()) {
        parts.subtitle = c.user;
        parts.monospaced = true;
    }
    if (c.badge) parts.badges.push_back(new hosts::CardBadge(*c.badge, Ws::shared));
    if (!compact) {
        auto *bottom = new QWidget;
        auto *row = new QHBoxLayout(bottom);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new IconSquare(c.hasKey ? kit::QvGlyph::key : kit::QvGlyph::lock, Ws::tertiary, 14, false));
        row->addWidget(new TextBlock(c.with, Ws::caption.sized(12), Ws::tertiary, 1), 1);
        row->addWidget(footerCount(c.uses, t.count("servers", c.uses)));
        parts.bottomRow = bottom;
    }
    parts.compact = compact;
    parts.key = QStringLiteral("loginrow-") + c.label;
    QPointer<KeysPage> self(this);
    if (c.writable)
        parts.onTap = [self, login] {
            if (self) self->openLogin(login);
        };
    auto *card = new hosts::VaultCard(parts);
    card->setObjectName(parts.key);
    card->setAccessibleName(parts.title);
    if (!c.writable) {
        card->setLiftable(false);
        return card;
    }
    connect(card, &hosts::VaultCard::liftReleased, this, [self, login](QPoint) {
        if (self) self->loginMenu(login);
    });
    const QString title = parts.title;
    std::vector<SwipeAction> actions;
    actions.push_back(SwipeAction{t.t("edit"), kit::AnyIcon::Source(editIcon), Ws::actionNeutral,
                                  [self, login] {
                                      if (self) self->openLogin(login);
                                  },
                                  QStringLiteral("login-swipe-edit-") + c.label});
    if (c.sharedVaults)
        actions.push_back(SwipeAction{t.t("vault"), kit::AnyIcon::Source(moveIcon), Ws::actionNeutral,
                                      [self, title, login] {
                                          if (self) self->transfer(title, loginSelection(login), login->vaultId);
                                      },
                                      QStringLiteral("login-swipe-vault-") + c.label});
    actions.push_back(SwipeAction{t.t("delete"), kit::QvGlyph::trash, Ws::actionDanger,
                                  [self, login] {
                                      if (self) self->removeLogin(login);
                                  },
                                  QStringLiteral("login-swipe-delete-") + c.label});
    auto *swipe = new SwipeRow(card, std::move(actions));
    swipe->setObjectName(QStringLiteral("login-swipe-") + c.label);
    card->setAutoFillBackground(false);
    return swipe;
}

void KeysPage::openKey(std::shared_ptr<vault::SshKey> key)
{
    if (PhoneNavigator *navigator = PhoneNavigator::of(this)) navigator->push(new KeyDetailPage(_services, key));
}

void KeysPage::openLogin(std::shared_ptr<vault::Identity> login)
{
    if (PhoneNavigator *navigator = PhoneNavigator::of(this))
        navigator->push(new LoginDetailPage(_vault, std::move(login)));
}

void KeysPage::copyPublic(const vault::SshKey &key)
{
    QGuiApplication::clipboard()->setText(key.publicKey.trimmed());
    Haptic::success();
    PhoneToast::show(this, {KeyTexts(_vault.language()).t("copied")});
}

void KeysPage::transfer(const QString &title, vault::TransferSelection selection, std::optional<QString> source)
{
    if (auto *transfer = hosts::vaultTransfer().get()) transfer->transfer(this, _vault, std::move(selection), source);
    else hosts::showUnavailable(this, title, _vault.language());
}

QCoro::Task<void> KeysPage::keyMenu(std::shared_ptr<vault::SshKey> key)
{
    const KeyTexts t(_vault.language());
    vault::AppData &data = _vault.data();
    const bool writable = data.canWriteIn(key->vaultId);
    std::vector<std::pair<QString, std::vector<SheetAction>>> groups;
    if (!key->publicKey.trimmed().isEmpty())
        groups.push_back(
            {QString(),
             {sheetRow(t.t("copyPublicKey"), QStringLiteral("copyPublic"), QStringLiteral("key-menu-copy"))}});
    if (writable)
        groups.push_back({QString(), {sheetRow(t.t("edit"), QStringLiteral("edit"), QStringLiteral("key-menu-edit"))}});
    if (writable && data.hasSharedVaults())
        groups.push_back(
            {QString(),
             {sheetRow(t.t("shareWithTeam"), QStringLiteral("transfer"), QStringLiteral("key-menu-transfer"))}});
    if (writable)
        groups.push_back({QString(),
                          {sheetRow(t.t("delete"), QStringLiteral("delete"), QStringLiteral("key-menu-delete"),
                                    kit::QvGlyph::trash, true)}});
    if (groups.empty()) co_return;
    Haptic::medium();
    const QString title = core::shownFromServer(key->label.isEmpty() ? t.t("unnamedKey") : key->label);
    const auto alive = _alive;
    std::vector<SheetAction> sheet = groupedSheet(groups);
    const QVariant chosen = co_await PhoneDialogs::chooseAction(this, std::move(sheet), title);
    if (!*alive || !chosen.isValid()) co_return;
    const QString value = chosen.toString();
    if (value == QLatin1String("edit")) openKey(key);
    else if (value == QLatin1String("copyPublic")) copyPublic(*key);
    else if (value == QLatin1String("transfer")) transfer(title, keySelection(key), key->vaultId);
    else if (value == QLatin1String("delete")) co_await removeKey(key);
}

QCoro::Task<void> KeysPage::loginMenu(std::shared_ptr<vault::Identity> login)
{
    const KeyTexts t(_vault.language());
    vault::AppData &data = _vault.data();
    if (!data.canWriteIn(login->vaultId)) co_return;
    std::vector<std::pair<QString, std::vector<SheetAction>>> groups;
    groups.push_back({QString(), {sheetRow(t.t("edit"), QStringLiteral("edit"), QStringLiteral("login-menu-edit"))}});
    if (data.hasSharedVaults())
        groups.push_back(
            {QString(),
             {sheetRow(t.t("shareWithTeam"), QStringLiteral("transfer"), QStringLiteral("login-menu-transfer"))}});
    groups.push_back({QString(),
                      {sheetRow(t.t("delete"), QStringLiteral("delete"), QStringLiteral("login-menu-delete"),
                                kit::QvGlyph::trash, true)}});
    Haptic::medium();
    const QString title = core::shownFromServer(login->label.isEmpty() ? t.t("newLogin") : login->label);
    const auto alive = _alive;
    std::vector<SheetAction> sheet = groupedSheet(groups);
    const QVariant chosen = co_await PhoneDialogs::chooseAction(this, std::move(sheet), title);
    if (!*alive || !chosen.isValid()) co_return;
    const QString value = chosen.toString();
    if (value == QLatin1String("edit")) openLogin(login);
    else if (value == QLatin1String("transfer")) transfer(title, loginSelection(login), login->vaultId);
    else if (value == QLatin1String("delete")) co_await removeLogin(login);
}

QCoro::Task<void> KeysPage::removeKey(std::shared_ptr<vault::SshKey> key)
{
    const KeyTexts t(_vault.language());
    const auto alive = _alive;
    const QString title = t.t("phRemoveKey"), text = t.t("phRemoveKeyText");
    const bool yes = co_await PhoneDialogs::confirmRemove(this, title, text);
    if (!yes || !*alive) co_return;
    if (key->device) co_await ::keys::DeviceKeys::forget(*key->device);
    if (*alive) _vault.data().trash(key);
}

QCoro::Task<void> KeysPage::removeLogin(std::shared_ptr<vault::Identity> login)
{
    const KeyTexts t(_vault.language());
    const auto alive = _alive;
    const QString title = t.t("phRemoveLogin"), text = t.t("phRemoveLoginText");
    const bool yes = co_await PhoneDialogs::confirmRemove(this, title, text);
    if (!yes || !*alive) co_return;
    vault::AppData &data = _vault.data();
    data.remove(login);
}

QCoro::Task<void> KeysPage::add()
{
    const KeyTexts t(_vault.language());
    std::vector<SheetAction> choices;
    choices.push_back(sheetRow(t.t("generateKey"), QStringLiteral("generate"), QStringLiteral("key-generate"),
                               kit::AnyIcon::Source(sparklesIcon)));
    // "Key on this device" needs a secure key store, which this platform does not offer.
    choices.push_back(
        sheetRow(t.t("addExistingKey"), QStringLiteral("add"), QStringLiteral("key-add"), kit::QvGlyph::importitem));
    choices.push_back(sheetRow(t.t("newLoginMenu"), QStringLiteral("login"), QStringLiteral("login-add"),
                               kit::AnyIcon::Source(personAddIcon)));
    const auto alive = _alive;
    const QVariant chosen = co_await PhoneDialogs::chooseAction(this, std::move(choices));
    if (!*alive || !chosen.isValid()) co_return;
    const QString value = chosen.toString();
    const QString title = value == QLatin1String("login") ? t.t("newLogin") : t.t("keys");
    const auto vault = co_await hosts::pickVaultPhone(this, _vault, title);
    if (!*alive || !vault) co_return;
    vault::AppData &data = _vault.data();
    if (value == QLatin1String("generate")) {
        GenerateKeySheet::open(this, _vault, vault->vaultId);
    } else if (value == QLatin1String("add")) {
        auto key = std::make_shared<vault::SshKey>();
        key->vaultId = vault->vaultId;
        data.add(key);
        openKey(key);
    } else if (value == QLatin1String("login")) {
        auto login = std::make_shared<vault::Identity>();
        login->isVisible = true;
        login->vaultId = vault->vaultId;
        data.add(login);
        openLogin(login);
    }
}

QCoro::Task<void> KeysPage::listOptions()
{
    const KeyTexts t(_vault.language());
    hosts::ListOptionTexts texts;
    texts.title = t.t("viewAndSort");
    texts.tiles = t.t("viewTiles");
    texts.list = t.t("viewList");
    texts.sortBy = t.t("sortBy");
    texts.groupBy = t.t("groupBy");
    texts.sort = [t](vault::ItemSort sort) {
        return t.t(sort == vault::ItemSort::nameAsc        ? "sortNameAsc"
                       : sort == vault::ItemSort::nameDesc ? "sortNameDesc"
                                                           : "sortType");
    };
    texts.grouping = [t](vault::ItemGroupBy groupBy) {
        return t.t(groupBy == vault::ItemGroupBy::none ? "groupNone" : "groupType");
    };
    co_await hosts::chooseListOptions(this, vault::ListKind::keys(), std::move(texts));
}

} // namespace mobile::keys
