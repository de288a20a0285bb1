#include "app/keys/KeychainPage.h"

#include "app/hosts/ImportHosts.h"
#include "app/keys/ExportDialog.h"
#include "app/keys/GenerateKeyDialog.h"
#include "app/keys/KeyBadges.h"
#include "app/keys/KeychainRequests.h"
#include "app/keys/SecurityKeyDialogs.h"
#include "app/keys/service/DeviceKeys.h"
#include "app/keys/service/KeyExport.h"
#include "app/keys/views/KeyFileDialog.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/DeskLists.h"
#include "app/kit/DeskTable.h"
#include "app/kit/DeskTiles.h"
#include "app/kit/Inspector.h"
#include "app/kit/KitText.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/ReadAsButton.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sessions/LockState.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/ToolConnections.h"
#include "app/workspace/DesktopMenu.h"
#include "core_api/ShownText.h"
#include "data/DevicePrefs.h"
#include "data/keys/KeyActions.h"
#include "data/keys/KeyNotes.h"
#include "data/keys/KeyTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/Drafts.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "terminal/CT.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace keys {

namespace {

using kit::T;

constexpr int kTypeFrom = 480;
constexpr int kDetailsFrom = 680;
constexpr int kReviewFrom = 860;
constexpr int kRowHeight = 36;
constexpr char32_t kUsbSymbol = 0xe1e0;       // Material Icons "usb"
constexpr char32_t kPersonAddSymbol = 0xe7fe; // Material Icons "person_add"

// A cell that takes its column's whole width (a row aligns its cells by their size hints), so
// that the name in it is cut only at the column's end.
class WideCell final : public QWidget {
public:
    QSize sizeHint() const override { return {4096, 22}; }
};

// Text that came from a key file or a server, fit to be shown.
QString shown(const QString &text) { return core::shownFromServer(text); }

} // namespace

KeychainColumns KeychainColumns::forWidth(int width, bool anyNote)
{
    return {width >= kTypeFrom, width >= kDetailsFrom, width >= kReviewFrom && anyNote};
}

namespace {
kit::ExtensionPoint<KeyTransfer> keyTransferPoint("keys::keyTransfer");
} // namespace

kit::ExtensionPoint<KeyTransfer> &keyTransfer() { return keyTransferPoint; }

std::function<QString(QWidget *)> &KeychainPage::filePicker()
{
    static std::function<QString(QWidget *)> pick = [](QWidget *context) {
        QFileDialog dialog(context, KeyTexts(context->locale().name()).t("pickKeyFile"));
        setUpKeyFileDialog(dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return dialog.selectedFiles().constFirst();
    };
    return pick;
}

KeychainPage::KeychainPage(KeychainServices services, QWidget *parent)
    : QWidget(parent), _services(services),
      _view(KeychainView::of(services.get<app::OpenVault>().data(), services.get<app::OpenVault>().language()))
{
    setObjectName(QStringLiteral("keychain-page"));
    QPointer<KeychainPage> self(this);
    kit::EntryEditing::Page members;
    members.key = QStringLiteral("keys");
    members.entryName = [self](kit::EntryEditBase &edit) -> QString {
        if (!self) return {};
        if (auto *key = dynamic_cast<KeyEdit *>(&edit)) return self->_view->displayName({key->working(), nullptr});
        if (auto *login = dynamic_cast<LoginEdit *>(&edit))
            return self->_view->displayName({nullptr, login->working()});
        return {};
    };
    members.entryValid = [self](kit::EntryEditBase &edit) {
        if (!self) return false;
        if (auto *key = dynamic_cast<KeyEdit *>(&edit)) return keyValid(*key->working(), self->language());
        if (auto *login = dynamic_cast<LoginEdit *>(&edit)) return loginValid(*login->working());
        return true;
    };
    members.rebuild = [self] {
        if (self) {
            self->_inspectorKey.clear();
            self->rebuild();
        }
    };
    _editing = std::make_unique<kit::EntryEditing>(this, members);

    _listSide = new QWidget;
    auto *column = new QVBoxLayout(_listSide);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _body = new QStackedWidget;
    _bodyRoom = new QWidget;
    auto *room = new QVBoxLayout(_bodyRoom);
    room->setContentsMargins(0, 0, 0, 0);
    room->addWidget(_body);
    column->addWidget(_bodyRoom, 1);
    _listSide->installEventFilter(this);
    _with = new kit::WithInspector(_listSide);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_with);

    _keys = new kit::DeskEditShortcut(
        _listSide,
        [self] {
            if (self && self->_selected && self->_view->writable(*self->_selected)) self->edit(*self->_selected);
        },
        [self] {
            if (self && self->_selected && self->_view->writable(*self->_selected)) self->edit(*self->_selected);
        },
        [self] { return self && self->_services.get<app::LockState>().locked(); });

    auto &data = services.get<app::OpenVault>().data();
    // A changed editor left on the page before comes back while its item is still there.
    _editing->restoreEntry([&data](const void *stored) {
        for (const auto &key : data.keys)
            if (key.get() == stored) return true;
        for (const auto &login : data.identities)
            if (login.get() == stored) return true;
        return false;
    });
    connect(&data, &vault::AppData::updated, this, [this] {
        if (_rebuildPending) return;
        _rebuildPending = true;
        QTimer::singleShot(0, this, [this] {
            _rebuildPending = false;
            rebuild(true);
        });
    });
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, [this] { rebuild(); });
    rebuild();
    // Keys and logins other screens ask to open; other kinds are left for their pages.
    _editing->listenForOpenRequests(
        &KeychainRequests::of(services.get<app::OpenVault>()), [self](const std::any &value) -> kit::EntryEditPtr {
            if (!self) return nullptr;
            KeychainItem item;
            if (const auto *key = std::any_cast<std::shared_ptr<vault::SshKey>>(&value)) item.key = *key;
            else if (const auto *login = std::any_cast<std::shared_ptr<vault::Identity>>(&value)) item.login = *login;
            if (!item.key && !item.login) return nullptr;
            return self->editFor(item, false, true);
        });
    // Which device keys this device holds decides their icons and badges.
    [](QPointer<KeychainPage> page) -> QCoro::Task<void> {
        auto refreshing = DeviceKeys::refresh();
        co_await std::move(refreshing);
        if (page) page->rebuild();
    }(this);
}

KeychainPage::~KeychainPage()
{
    *_alive = false;
    _editing->stopOpenRequests();
    _editing->parkEntry();
    _editing->disposeEntry();
}

QString KeychainPage::language() const { return _services.get<app::OpenVault>().language(); }

void KeychainPage::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), T::paper()); }

int KeychainPage::listWidth() const
{
    return std::max(0, (_listSide->width() > 0 ? _listSide->width() : width()) - coveredWidth());
}

int KeychainPage::coveredWidth() const
{
    if (_with->narrow() || !_with->shown()) return 0;
    const kit::Inspector *inspector = _with->inspector();
    return inspector ? int(std::ceil(inspector->shownWidth())) : 0;
}

void KeychainPage::fitBesideInspector()
{
    _bodyRoom->layout()->setContentsMargins(0, 0, coveredWidth(), 0);
    if (KeychainColumns::forWidth(listWidth(), _view->anyNote()) != _columns) rebuildList();
}

bool KeychainPage::eventFilter(QObject *watched, QEvent *event)
{
    // The list's own width decides the columns; the page's is known before the list is laid out.
    if (watched == _listSide && event->type() == QEvent::Resize) fitBesideInspector();
    return QWidget::eventFilter(watched, event);
}

void KeychainPage::setQuery(const QString &query)
{
    if (query == _query) return;
    _query = query;
    rebuild();
}

void KeychainPage::rebuild(bool dataChanged)
{
    auto &data = _services.get<app::OpenVault>().data();
    if (dataChanged) _view->refreshIfStale();
    // An editor whose stored item went away closes.
    if (const auto &edit = _editing->entryEdit(); edit && !edit->isNew()) {
        bool exists = false;
        for (const auto &key : data.keys) exists = exists || key.get() == edit->stored();
        for (const auto &login : data.identities) exists = exists || login.get() == edit->stored();
        if (!exists) {
            _editing->setEntryEdit(nullptr);
            _inspectorKey.clear();
        }
    }
    const bool empty = _view->empty();
    if (!_bar || empty != _wasEmpty) {
        const KeyTexts t(language());
        std::vector<QWidget *> trailing;
        QPointer<KeychainPage> self(this);
        if (!empty) {
            _search = new kit::DeskSearchField([self](const QString &text) {
                if (self) self->setQuery(text);
            });
            _search->setObjectName(QStringLiteral("keys-search"));
            trailing.push_back(_search);
            auto *gap = new QWidget;
            gap->setFixedWidth(8);
            trailing.push_back(gap);
        } else {
            _search = nullptr;
            _query.clear();
        }
        auto *newButton = new kit::PrimaryButton(
            t.t("keyNew"),
            [self] {
                if (self) self->newMenu();
            },
            std::nullopt, kit::AnyIcon::Source(kit::QvGlyph::add), 32);
        newButton->setObjectName(QStringLiteral("keys-new"));
        _newButton = newButton;
        trailing.push_back(newButton);
        auto *bar = new kit::SectionBar(t.t("keys"), trailing);
        // The bar squeezes its search field rather than hold the page wider than a narrow window.
        bar->setSizePolicy(QSizePolicy::Ignored, bar->sizePolicy().verticalPolicy());
        auto *column = static_cast<QVBoxLayout *>(_listSide->layout());
        if (_bar) {
            column->removeWidget(_bar);
            _bar->deleteLater();
        }
        column->insertWidget(0, bar);
        _bar = bar;
        _wasEmpty = empty;
    }
    rebuildList();
    rebuildInspector();
}

void KeychainPage::rebuildList()
{
    const vault::ListChoice choice = vault::ListChoices::of(vault::ListKind::keys());
    _sections = _view->sections(_query, choice);
    _columns = KeychainColumns::forWidth(listWidth(), _view->anyNote());
    if (_selected) {
        bool found = false;
        for (const auto &section : _sections)
            for (const auto &item : section.items) found = found || item == *_selected;
        if (!found) _selected.reset();
    }
    const KeyTexts t(language());
    if (_view->empty()) {
        if (!_empty) {
            _empty = new kit::EmptyState(kit::AnyIcon::Source(kit::QvGlyph::key), t.t("noKeysTitle"),
                                         t.t("noKeysText"));
            _empty->setObjectName(QStringLiteral("keys-empty"));
            _body->addWidget(_empty);
        }
        _body->setCurrentWidget(_empty);
        return;
    }
    const auto view = choice.tiles() ? kit::DeskSections::View::tiles : kit::DeskSections::View::list;
    // The columns shape every row and the header: a width that changes them makes a new list.
    if (!_list || _list->view() != view || _listColumns != _columns) {
        kit::DeskSections::Options options;
        options.view = view;
        // Thousands of keys and logins: only the rows and tiles in view are made.
        options.rowHeight = kRowHeight;
        QPointer<KeychainPage> self(this);
        options.make = kit::deskMake(self, view, &KeychainPage::buildRow, &KeychainPage::buildTile);
        options.headerRow = [self]() -> QWidget * { return self ? self->headerRow() : new QWidget; };
        options.onEmptyTap = [self] {
            if (!self) return;
            self->_selected.reset();
            self->_editing->tapUnderRows();
            self->rebuildList();
        };
        auto *list = new kit::DeskSections(options);
        list->setObjectName(QStringLiteral("keys-list"));
        if (_list) {
            _body->removeWidget(_list);
            _list->deleteLater();
        }
        _list = list;
        _listColumns = _columns;
        _body->addWidget(list);
    }
    _body->setCurrentWidget(_list);
    std::vector<kit::DeskSections::Part> parts;
    for (const auto &section : _sections) {
        kit::DeskSections::Part part{section.title, section.title, true, {}};
        for (const KeychainItem &item : section.items)
            part.rows.push_back({item.id(), QVariant::fromValue(lookOf(item))});
        parts.push_back(std::move(part));
    }
    _list->setSections(std::move(parts));
}

kit::DeskLook<KeychainItem> KeychainPage::lookOf(const KeychainItem &item) const
{
    kit::DeskLook<KeychainItem> look{item, {_view->displayName(item), _view->typeLabel(item)}, {}};
    const auto badge = _view->vaultBadge(item.vaultId());
    look.texts << badge.value_or(QString());
    if (item.key) {
        const vault::SshKey &key = *item.key;
        look.texts << _view->kindLabel(key) << key.publicKey << _view->note(key.id).value_or(QString())
                   << (key.device ? key.device->device : QString());
        look.states = {key.device.has_value(), DeviceKeys::isHere(key.device), key.deviceOnly, key.elsewhere,
                       _view->note(key.id).has_value()};
    } else {
        const vault::Identity &login = *item.login;
        look.texts << login.username << _view->keyNameOf(login);
        look.states = {login.password && !login.password->isEmpty(), login.deviceOnly, login.elsewhere};
    }
    look.states.insert(look.states.end(),
                       {badge.has_value(), _view->useCount(item.id()), highlighted(item),
                        bool(_selected && *_selected == item), _editing->isEditing(item.stored()),
                        _view->writable(item)});
    return look;
}

bool KeychainPage::highlighted(const KeychainItem &item) const
{
    return (_selected && *_selected == item) || _editing->isEditing(item.stored());
}

QWidget *KeychainPage::headerRow()
{
    const KeyTexts t(language());
    std::vector<std::pair<int, QWidget *>> cells{{4, new kit::HeaderText(t.t("hName"))}};
    if (_columns.type) cells.push_back({3, new kit::HeaderText(t.t("hType"))});
    if (_columns.details) cells.push_back({4, new kit::HeaderText(t.t("hDetails"))});
    if (_columns.review) cells.push_back({4, new kit::HeaderText(t.t("hReview"))});
    cells.push_back({1, new QWidget});
    kit::DenseRow::Options options;
    options.header = true;
    auto *row = new kit::DenseRow(cells, options);
    row->setFixedHeight(30);
    row->setObjectName(QStringLiteral("keys-header"));
    return row;
}

QWidget *KeychainPage::buildRow(const KeychainItem &item)
{
    const KeyTexts t(language());
    const QString prefix = item.key ? QStringLiteral("key-") : QStringLiteral("login-");
    auto *name = new WideCell;
    auto *nameRow = new QHBoxLayout(name);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(8);
    // A device key shows the fingerprint, as its tile does.
    nameRow->addWidget(new kit::EntryIcon(kit::AnyIcon::Source(
        item.key ? (item.key->device ? kit::QvGlyph::fingerprint : kit::QvGlyph::key) : kit::QvGlyph::account)));
    // The badges follow the name; the name gives way first when the column is narrow.
    auto *nameText = new kit::CellText(shown(_view->displayName(item)), kit::CellText::strong);
    nameText->setSizePolicy(QSizePolicy::Preferred, nameText->sizePolicy().verticalPolicy());
    nameText->setMinimumWidth(std::min(nameText->sizeHint().width(), 40));
    nameRow->addWidget(nameText, 0);
    if (item.key && item.key->device && _columns.details)
        nameRow->addWidget(KeyBadges::deviceKey(*item.key->device, language()));
    const bool deviceOnly = item.key ? item.key->deviceOnly : item.login->deviceOnly;
    if (deviceOnly) {
        const bool elsewhere = item.key ? item.key->elsewhere : item.login->elsewhere;
        nameRow->addWidget(KeyBadges::deviceOnly(elsewhere, !_columns.details, language()));
    }
    if (const auto badge = _view->vaultBadge(item.vaultId()); badge && _columns.details)
        nameRow->addWidget(KeyBadges::vaultChip(*badge));
    nameRow->addStretch(1);
    std::vector<std::pair<int, QWidget *>> cells{{4, name}};
    if (_columns.type)
        cells.push_back(
            {3, new kit::CellText(item.key ? _view->kindLabel(*item.key) : t.t("login"), kit::CellText::muted)});
    if (_columns.details) {
        const QString details = item.key
            ? (item.key->publicKey.isEmpty() ? QString() : keyTypeLabel(item.key->publicKey))
            : shown(item.login->username);
        cells.push_back({4, new kit::CellText(details, kit::CellText::muted | kit::CellText::mono)});
    }
    if (_columns.review) {
        auto *review = new kit::ElidedText(item.key ? _view->note(item.key->id).value_or(QString()) : QString(),
                                           T::font(12), &T::warning);
        cells.push_back({4, review});
    }
    QPointer<KeychainPage> self(this);
    const bool canEdit = _view->writable(item) && !_editing->isEditing(item.stored());
    std::function<void()> onEdit;
    if (canEdit)
        onEdit = [self, item] {
            if (self) self->edit(item);
        };
    cells.push_back({1, kit::deskRowPencil(prefix + QStringLiteral("edit-") + item.id(), onEdit, highlighted(item))});
    kit::DenseRow::Options options;
    options.selected = highlighted(item);
    options.onTap = [self, item] {
        if (self) self->select(item);
    };
    options.onDoubleTap = [self, item] {
        if (self) self->edit(item);
    };
    options.onContextMenu = [self, item](QPoint global) {
        if (self) self->itemMenu(item, global);
    };
    auto *row = new kit::DenseRow(cells, options);
    row->setFixedHeight(kRowHeight);
    row->setObjectName(prefix + item.id());
    kit::readAsListItem(row, shown(_view->displayName(item)), highlighted(item));
    return row;
}

QWidget *KeychainPage::buildTile(const KeychainItem &item)
{
    const KeyTexts t(language());
    QPointer<KeychainPage> self(this);
    kit::DeskTile::Options o;
    o.icon = new kit::DeskTileIcon(item.key ? (item.key->device ? kit::QvGlyph::fingerprint : kit::QvGlyph::key)
                                            : kit::QvGlyph::account);
    o.title = shown(_view->displayName(item));
    QString footer;
    std::optional<QColor> footerColour;
    // A login's key or password leads its footer with a small glyph, and its use count then
    // stands at the footer's end (unless the vault chip does).
    std::optional<kit::QvGlyph> footerGlyph;
    bool countAtEnd = false;
    const int uses = _view->useCount(item.id());
    const QString usedText = uses == 0 ? t.t("notUsed") : t.count("usedOn", uses);
    if (item.key) {
        o.subtitle = _view->typeLabel(item);
        const QString print = shortFingerprint(item.key->publicKey);
        // Shortened, and marked so: it must not pass for a whole one.
        if (!print.isEmpty()) o.subtitle += QStringLiteral("  ") + print + QChar(0x2026);
        if (const auto note = _view->note(item.key->id)) {
            footer = *note;
            footerColour = T::warning();
        } else {
            footer = usedText;
        }
    } else {
        o.subtitle = shown(item.login->username);
        const QString keyName = _view->keyNameOf(*item.login);
        if (!keyName.isEmpty()) {
            footer = shown(keyName);
            footerGlyph = kit::QvGlyph::key;
            countAtEnd = true;
        } else if (item.login->password && !item.login->password->isEmpty()) {
            footer = t.t("password");
            footerGlyph = kit::QvGlyph::lock;
            countAtEnd = true;
        } else {
            footer = usedText;
        }
    }
    if (item.key ? item.key->deviceOnly : item.login->deviceOnly)
        o.trailing.push_back(
            KeyBadges::deviceOnly(item.key ? item.key->elsewhere : item.login->elsewhere, true, language()));
    QWidget *chip = nullptr;
    if (const auto badge = _view->vaultBadge(item.vaultId())) {
        chip = KeyBadges::vaultChip(*badge);
    } else if (countAtEnd) {
        auto *count = new kit::ElidedText(uses == 0 ? t.t("notUsed") : t.count("servers", uses), T::font(11, 500),
                                          &T::textFaint);
        count->setObjectName(QStringLiteral("login-uses-") + item.id());
        chip = count;
    }
    QWidget *glyph = nullptr;
    if (footerGlyph) glyph = new kit::AnyIcon(kit::AnyIcon::Source(*footerGlyph), 11, kit::ColourRole(&T::textFaint));
    o.footer = new kit::DeskTileFooter(glyph, footer, footerColour, chip);
    o.selected = _selected && *_selected == item;
    o.editing = _editing->isEditing(item.stored());
    o.onTap = [self, item] {
        if (self) self->select(item);
    };
    o.onDoubleTap = [self, item] {
        if (self) self->edit(item);
    };
    o.onSecondaryTap = [self, item](QPoint global) {
        if (self) self->itemMenu(item, global);
    };
    const QString prefix = item.key ? QStringLiteral("key-") : QStringLiteral("login-");
    if (_view->writable(item) && !_editing->isEditing(item.stored()))
        o.onEdit = [self, item] {
            if (self) self->edit(item);
        };
    o.editKey = prefix + QStringLiteral("edit-") + item.id();
    auto *tile = new kit::DeskTile(o);
    tile->setObjectName(prefix + item.id());
    kit::readAsListItem(tile, o.title, tile->highlighted());
    return tile;
}

kit::EntryEditPtr KeychainPage::editFor(const KeychainItem &item, bool isNew, bool anyVault) const
{
    auto &data = _services.get<app::OpenVault>().data();
    if (!isNew && !anyVault && !_view->writable(item)) return nullptr;
    if (item.key) return std::make_shared<KeyEdit>(data, vault::Drafts::keyEdit(data, item.key, isNew));
    if (item.login) return std::make_shared<LoginEdit>(data, vault::Drafts::identityEdit(data, item.login, isNew));
    return nullptr;
}

QCoro::Task<bool> KeychainPage::select(KeychainItem item)
{
    QPointer<KeychainPage> self(this);
    std::function<kit::EntryEditPtr()> make = [self, item] { return self ? self->editFor(item) : nullptr; };
    auto follow = _editing->followEntry(item.stored(), std::move(make));
    const bool ok = co_await std::move(follow);
    if (!self || !ok) co_return false;
    _selected = item;
    rebuildList();
    co_return true;
}

QCoro::Task<void> KeychainPage::edit(KeychainItem item)
{
    if (_editing->isEditing(item.stored())) co_return;
    kit::EntryEditPtr made = editFor(item);
    if (!made) co_return;
    QPointer<KeychainPage> self(this);
    auto open = _editing->openEntry([made] { return made; });
    const bool ok = co_await std::move(open);
    if (!self || !ok) co_return;
    _selected = item;
    rebuildList();
}

QCoro::Task<void> KeychainPage::openItem(KeychainItem item)
{
    if (_editing->isEditing(item.stored())) co_return;
    kit::EntryEditPtr made = editFor(item, false, true);
    if (!made) co_return;
    auto open = _editing->openEntry([made] { return made; });
    co_await std::move(open);
}

void KeychainPage::rebuildInspector()
{
    const kit::EntryEditPtr &edit = _editing->entryEdit();
    if (!edit) {
        if (_with->shown()) _with->setInspector(nullptr, {});
        _inspectorKey.clear();
        fitBesideInspector();
        return;
    }
    auto &data = _services.get<app::OpenVault>().data();
    auto *key = dynamic_cast<KeyEdit *>(edit.get());
    auto *login = dynamic_cast<LoginEdit *>(edit.get());
    const QString id = key ? key->working()->id : login ? login->working()->id : QString();
    const QString formKey = (key ? QStringLiteral("key-form-") : QStringLiteral("login-form-")) + id +
        (key && _revealed.contains(id) ? QStringLiteral("-shown") : QString()) +
        (edit->errorsShown ? QStringLiteral("-errors") : QString());
    if (formKey == _inspectorKey && _with->shown()) return;
    FormContext context;
    context.data = &data;
    context.language = language();
    context.lock = _services.get<app::LockState>().appLock();
    context.editing = _editing.get();
    context.revealed = &_revealed;
    const std::optional<QString> vaultId = key ? key->working()->vaultId : login->working()->vaultId;
    context.readOnly = !data.canWriteIn(vaultId);
    QPointer<KeychainPage> self(this);
    context.redraw = [self] {
        if (self) {
            self->_inspectorKey.clear();
            self->rebuild(true);
        }
    };
    context.pickFile = [](QWidget *at) { return filePicker() ? filePicker()(at) : QString(); };
    context.exportKey = [self](std::shared_ptr<vault::SshKey> stored) {
        if (self) self->exportToServer(std::move(stored));
    };
    QWidget *form = key ? keyForm(context, std::static_pointer_cast<KeyEdit>(edit))
                        : loginForm(context, std::static_pointer_cast<LoginEdit>(edit));
    _inspectorKey = formKey;
    _with->setInspector(form, formKey);
    // Dragged wider or narrower, collapsed or filling the page, it covers another part of the list.
    if (kit::Inspector *inspector = _with->inspector())
        connect(inspector, &kit::Inspector::widthChanged, this, [self] {
            if (self) self->fitBesideInspector();
        });
    fitBesideInspector();
}

// --- menus ---

std::vector<std::pair<QString, QString>> KeychainPage::itemMenuEntries(const KeychainItem &item) const
{
    const KeyTexts t(language());
    std::vector<std::pair<QString, QString>> out;
    const bool writable = _view->writable(item);
    const auto divider = [&out] {
        if (!out.empty()) out.push_back({});
    };
    if (item.key && !item.key->publicKey.trimmed().isEmpty())
        out.push_back({QStringLiteral("desk-menu-copy"), t.t("copyPublicKey")});
    if (!writable) return out;
    divider();
    out.push_back({QStringLiteral("desk-menu-edit"), t.t("edit")});
    if (keyTransfer().filled() && _services.get<app::OpenVault>().data().hasSharedVaults()) {
        divider();
        out.push_back({QStringLiteral("desk-menu-transfer"), t.t("shareWithTeam")});
    }
    divider();
    out.push_back({QStringLiteral("desk-menu-delete"), t.t("delete")});
    return out;
}

QCoro::Task<void> KeychainPage::runItemAction(KeychainItem item, QString action)
{
    if (action == QLatin1String("desk-menu-edit")) {
        auto opened = edit(item);
        co_await std::move(opened);
    } else if (action == QLatin1String("desk-menu-copy") && item.key) {
        QGuiApplication::clipboard()->setText(item.key->publicKey.trimmed());
        kit::showToast(this, KeyTexts(language()).t("copied"));
    } else if (KeyTransfer *transfer = keyTransfer().get(); action == QLatin1String("desk-menu-transfer") && transfer) {
        vault::TransferSelection selection;
        if (item.key) selection.keyIds = {item.key->id};
        else if (item.login) selection.identityIds = {item.login->id};
        transfer->transfer(this, _services.get<app::OpenVault>(), std::move(selection), item.vaultId());
    } else if (action == QLatin1String("desk-menu-delete")) {
        auto &data = _services.get<app::OpenVault>().data();
        if (item.key) {
            auto removing = removeKey(this, &data, _editing.get(), item.key, language());
            co_await std::move(removing);
        } else if (item.login) {
            auto removing = removeLogin(this, &data, _editing.get(), item.login, language());
            co_await std::move(removing);
        }
    }
}

QCoro::Task<void> KeychainPage::exportToServer(std::shared_ptr<vault::SshKey> key)
{
    QPointer<KeychainPage> self(this);
    const KeyTexts t(language());
    const auto say = [self](const QString &text, kit::ToastOptions options = {}) {
        if (!self) return;
        self->_lastMessage = text;
        kit::showToast(self, text, std::move(options));
    };
    const std::optional<QString> line = KeyActions::publicKeyOf(*key);
    if (!line) {
        say(t.t("noPublicKey"));
        co_return;
    }
    auto &data = _services.get<app::OpenVault>().data();
    auto asked = askExportHost(this, data, language());
    std::shared_ptr<vault::Host> host = co_await std::move(asked);
    if (!host || !self) co_return;
    kit::ToastOptions progress;
    progress.life = std::chrono::seconds(30);
    say(t.t("exportAdding"), progress);
    const QString title = host->title(language());
    bool added = false;
    try {
        auto exporting = exportKey(_services.get<app::ToolConnections>(), *line, host);
        added = co_await std::move(exporting);
    } catch (const std::exception &error) {
        say(t.t("exportFailed", {{QStringLiteral("error"), core::shownError(error)}}));
        co_return;
    }
    if (!self) co_return;
    const QString shownTitle = shown(title);
    const QString text = added ? t.t("exportAdded", {{QStringLiteral("host"), shownTitle}})
                               : t.t("exportAlready", {{QStringLiteral("host"), shownTitle}});
    const auto login = data.effectiveIdentity(*host);
    const bool offer = host->vaultId == key->vaultId && data.canWriteIn(host->vaultId) &&
        !(login && login->keyId == key->id);
    kit::ToastOptions options;
    if (offer) {
        options.action = t.t("useToSignIn");
        options.actionKey = QStringLiteral("export-use");
        options.life = std::chrono::hours(1);
        const QString language = this->language();
        options.onAction = [self, hostId = host->id, keyId = key->id, shownTitle, language] {
            // The toast may outlive the records it was made for: they are looked up again now.
            if (!self) return;
            auto &model = self->_services.get<app::OpenVault>().data();
            const auto target = model.host(hostId);
            const auto chosen = model.key(keyId);
            if (!target || !chosen) return;
            KeyActions::useKeyFor(model, *target, *chosen);
            self->_lastMessage = KeyTexts(language).t("nowLogsIn", {{QStringLiteral("host"), shownTitle}});
            kit::showToast(self, self->_lastMessage);
        };
    }
    say(text, options);
}

void KeychainPage::itemMenu(const KeychainItem &item, QPoint global)
{
    [](QPointer<KeychainPage> self, KeychainItem item, QPoint global) -> QCoro::Task<void> {
        auto selecting = self->select(item);
        const bool ok = co_await std::move(selecting);
        if (!ok || !self || !self->isVisible()) co_return;
        workspace::DeskEntries entries;
        for (const auto &[name, text] : self->itemMenuEntries(item)) {
            if (name.isEmpty()) {
                entries.push_back(workspace::DeskMenuDivider{});
                continue;
            }
            entries.push_back(workspace::DeskMenuItem{
                .label = text,
                // The chosen entry runs only when the page is still shown once the menu has closed.
                .onPressed =
                    [self, item, action = name] {
                        if (self && self->isVisible()) self->runItemAction(item, action);
                    },
                .danger = name == QLatin1String("desk-menu-delete"),
                .key = name,
            });
        }
        if (entries.empty()) co_return;
        workspace::showDeskMenu(self, global, std::move(entries));
    }(this, item, global);
}

void KeychainPage::newMenu()
{
    const KeyTexts t(language());
    const terminal::CT &ct = terminal::CT::of(language());
    QPointer<KeychainPage> self(this);
    // A flow starts only when the page is still shown once the menu has closed.
    const auto run = [self](void (*start)(KeychainPage &)) {
        return [self, start] {
            if (self && self->isVisible()) start(*self);
        };
    };
    workspace::DeskEntries entries;
    entries.push_back(workspace::DeskMenuItem{
        .label = t.t("generateKey"),
        .onPressed = run([](KeychainPage &page) { page.generate(); }),
        .icon = kit::QvGlyph::key,
        .key = QStringLiteral("key-new-generate"),
        .hint = ct.t(QStringLiteral("keyNewGenerateHint")),
    });
    if (SecurityKeys::available && SecurityKeys::available())
        entries.push_back(workspace::DeskMenuItem{
            .label = ct.t(QStringLiteral("securityKeyNew")),
            .onPressed = run([](KeychainPage &page) { page.securityKey(); }),
            .icon = kUsbSymbol,
            .key = QStringLiteral("add-security-key"),
            .hint = ct.t(QStringLiteral("keyNewSecurityHint")),
        });
    entries.push_back(workspace::DeskMenuItem{
        .label = t.t("addExistingKey"),
        .onPressed = run([](KeychainPage &page) { page.newKey(); }),
        .icon = kit::QvGlyph::importitem,
        .key = QStringLiteral("add-existing-key"),
        .hint = ct.t(QStringLiteral("keyNewImportHint")),
    });
    entries.push_back(workspace::DeskMenuDivider{});
    entries.push_back(workspace::DeskMenuItem{
        .label = t.t("newLogin"),
        .onPressed = run([](KeychainPage &page) { page.newLogin(); }),
        .icon = kPersonAddSymbol,
        .key = QStringLiteral("key-new-login"),
        .hint = ct.t(QStringLiteral("keyNewLoginHint")),
    });
    // Under the button, its left edge at the button's, 4 px below it.
    const QPoint at = _newButton ? _newButton->mapToGlobal(QPoint(0, _newButton->height() + 4)) : QCursor::pos();
    workspace::showDeskMenu(this, at, std::move(entries));
}

QCoro::Task<void> KeychainPage::newKey()
{
    QPointer<KeychainPage> self(this);
    app::OpenVault &openVault = _services.get<app::OpenVault>();
    // Asked only with more than one writable vault and a scope that does not settle it.
    auto asking = hosts::destinationFor(this, openVault, std::nullopt, KeyTexts(language()).t("addExistingKey"));
    const auto destination = co_await std::move(asking);
    if (!self || !destination) co_return;
    auto key = std::make_shared<vault::SshKey>();
    key->vaultId = *destination;
    kit::EntryEditPtr made = editFor({key, nullptr}, true);
    auto open = _editing->openEntry([made] { return made; });
    co_await std::move(open);
}

QCoro::Task<void> KeychainPage::securityKey()
{
    QPointer<KeychainPage> self(this);
    auto asking = askSecurityKey(this, language());
    const std::optional<SecurityKeyRequest> request = co_await std::move(asking);
    if (!request || !self) co_return;
    app::OpenVault &openVault = _services.get<app::OpenVault>();
    // The vault is asked before the authenticator makes the key, so a cancel leaves nothing behind.
    auto choosing = hosts::destinationFor(this, openVault, std::nullopt,
                                          terminal::CT::of(language()).t(QStringLiteral("securityKeyTitle")));
    const auto destination = co_await std::move(choosing);
    if (!self || !destination) co_return;
    auto making = makeSecurityKey(this, openVault.data(), *request, *destination, language());
    const std::shared_ptr<vault::SshKey> key = co_await std::move(making);
    if (!key || !self) co_return;
    _view->refresh();
    auto opened = edit({key, nullptr});
    co_await std::move(opened);
}

QCoro::Task<void> KeychainPage::newLogin()
{
    QPointer<KeychainPage> self(this);
    app::OpenVault &openVault = _services.get<app::OpenVault>();
    auto asking = hosts::destinationFor(this, openVault, std::nullopt, KeyTexts(language()).t("newLogin"));
    const auto destination = co_await std::move(asking);
    if (!self || !destination) co_return;
    auto login = std::make_shared<vault::Identity>();
    login->vaultId = *destination;
    login->isVisible = true;
    kit::EntryEditPtr made = editFor({nullptr, login}, true);
    auto open = _editing->openEntry([made] { return made; });
    co_await std::move(open);
}

QCoro::Task<void> KeychainPage::generate()
{
    QPointer<KeychainPage> self(this);
    auto asked = askGenerate(this, language());
    const std::optional<GenerateChoice> choice = co_await std::move(asked);
    if (!choice || !self) co_return;
    const KeyTexts t(language());
    app::OpenVault &openVault = _services.get<app::OpenVault>();
    kit::showToast(this, t.t("generating"));
    KeyActions::NewKeyPair made;
    try {
        auto generated = KeyActions::generateKeyPair(choice->kind, choice->passphrase, choice->label);
        made = co_await std::move(generated);
    } catch (const std::exception &error) {
        // Nothing made: no vault is asked for.
        if (self) kit::showToast(self, t.t("generateFailed", {{QStringLiteral("error"), core::shownError(error)}}));
        co_return;
    }
    if (!self) co_return;
    auto asking = hosts::destinationFor(this, openVault, std::nullopt, t.t("generateKey"));
    const auto destination = co_await std::move(asking);
    if (!self || !destination) co_return;
    auto key = std::make_shared<vault::SshKey>();
    key->vaultId = *destination;
    key->label = choice->label;
    key->privateKey = made.privateKey;
    key->publicKey = made.publicKey;
    key->passphrase = choice->passphrase;
    // Stored only once the open editor has been let go: staying in an unsaved one drops the key.
    auto opening = _editing->openEntry([self, &openVault, key]() -> kit::EntryEditPtr {
        if (!self) return nullptr;
        openVault.data().add(key);
        return self->editFor({key, nullptr});
    });
    const bool opened = co_await std::move(opening);
    if (self && opened) _view->refresh();
}

} // namespace keys
