#include "mobile/keys/KeyDetailPage.h"

#include "terminal/CT.h"

#include "app/keys/service/DeviceKeys.h"
#include "app/keys/service/KeyChecks.h"
#include "app/keys/service/KeyExport.h"
#include "app/keys/views/KeyFileDialog.h"
#include "app/keys/views/RevealGate.h"
#include "app/kit/Dialogs.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/T.h"
#include "app/sessions/LockState.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/ToolConnections.h"
#include "core_api/ShownText.h"
#include "data/keys/KeyActions.h"
#include "data/keys/KeyInspections.h"
#include "data/keys/KeyTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/Drafts.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "mobile/keys/ExportKeyPage.h"
#include "mobile/kit/AutoSaveTrailing.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneMarks.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextAreaRow.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"
#include "terminal/CT.h"

#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLayoutItem>
#include <QVBoxLayout>

namespace mobile::keys {

using ::keys::KeyTexts;

namespace {

constexpr char32_t copyIcon = 0xe14d;     // "content_copy"
constexpr char32_t uploadIcon = 0xe2c6;   // "upload"
constexpr char32_t documentIcon = 0xe873; // "description"
constexpr char32_t eyeIcon = 0xe8f4;      // "visibility"

void clearBox(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) widget->deleteLater();
        delete item;
    }
}

// A tappable row of an icon and a text in the accent colour (danger for removal), or a centred
// danger text.
QWidget *actionRow(const QString &key, std::optional<kit::AnyIcon::Source> icon, const QString &text,
                   std::function<void()> onTap, bool danger = false, bool centred = false)
{
    Tile::Parts parts;
    parts.key = key;
    if (icon) parts.leading = new IconSquare(*icon, danger ? Ws::danger : Ws::accent, 22, false);
    parts.title = new TextBlock(text, Ws::body, danger ? Ws::danger : Ws::accent, 1, 0,
                                centred ? Qt::AlignHCenter : Qt::AlignLeft);
    parts.onTap = std::move(onTap);
    auto *tile = new Tile(parts);
    tile->setObjectName(key);
    return tile;
}

QString keyNote(const vault::SshKey &key, const KeyTexts &t)
{
    const terminal::CT &ct = terminal::CT::of(t.language());
    // A security key works on this device as on any other: only where its private part stays.
    if (!key.device) return ct.t(QStringLiteral("securityKeyText"));
    const QString device = !key.device->device.isEmpty() ? core::shownFromServer(key.device->device)
                                                         : t.t("unknownDevice");
    QStringList lines{t.t("deviceKeyPrivate", {{QStringLiteral("device"), device}})};
    if (!::keys::DeviceKeys::isHere(key.device)) lines << t.t("deviceKeyNotHere", {{QStringLiteral("device"), device}});
    lines << ct.t(key.device->presence ? QStringLiteral("deviceKeyPresenceOn")
                                       : QStringLiteral("deviceKeyPresenceOff"));
    return lines.join(QLatin1Char('\n'));
}

// A key file picked in the system's dialog, as on the desktop where keys are kept, fitted to the
// phone's window; none when cancelled.
std::optional<QString> pickKeyFile(QWidget *context, const QString &title)
{
    QFileDialog dialog(context, title);
    ::keys::setUpKeyFileDialog(dialog);
    kit::fitToParentWindow(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace

KeyDetailPage::KeyDetailPage(PhoneKeysServices services, std::shared_ptr<vault::SshKey> key, QWidget *parent)
    : QWidget(parent), FormAutoSaving(this), _services(services), _vault(services.get<app::OpenVault>()),
      _stored(std::move(key))
{
    setObjectName(QStringLiteral("key-page"));
    _working = appdata::DevicePrefs::shared().autoSave ? vault::Drafts::cloneKey(*_stored) : _stored;
    _fieldOpen = _working->privateKey.trimmed().isEmpty();
    _outer = new QVBoxLayout(this);
    _outer->setContentsMargins(0, 0, 0, 0);
    QPointer<KeyDetailPage> self(this);
    startFormAutoSave([self] { return std::any(vault::Drafts::captureKey(*self->_working)); },
                      [self] { return vault::Drafts::printKey(*self->_working); },
                      [self](const std::any &value) {
                          vault::Drafts::applyKey(*std::any_cast<std::shared_ptr<vault::SshKey>>(value),
                                                  *self->_working);
                      },
                      [self] {
                          vault::Drafts::applyKey(*self->_working, *self->_stored);
                          self->_vault.data().changed(self->_stored->id);
                          return true;
                      });
    build();
}

KeyDetailPage::~KeyDetailPage()
{
    *_alive = false;
    // What is still waiting is written while the values are here; then a blank key goes.
    deactivate();
    dispose();
    _vault.data().discardBlankEntries();
}

void KeyDetailPage::rebuildForm()
{
    // A save leaves the widgets as they are; an undo brought other values, so the page is built again.
    if (vault::Drafts::printKey(*_working) != _shownPrint) build();
    else refreshDynamic();
}

void KeyDetailPage::changed()
{
    _shownPrint = vault::Drafts::printKey(*_working);
    if (!autoSaver()) _vault.data().changed(_stored->id);
    refreshDynamic();
    watchForm();
}

void KeyDetailPage::build()
{
    if (_page) {
        _outer->removeWidget(_page);
        _page->deleteLater();
    }
    _shownPrint = vault::Drafts::printKey(*_working);
    const KeyTexts t(_vault.language());
    vault::SshKey &key = *_working;
    QPointer<KeyDetailPage> self(this);
    const bool device = key.device.has_value();
    const bool security = key.publicKey.trimmed().startsWith(QLatin1String("sk-"));

    auto *body = new QWidget;
    _column = new QVBoxLayout(body);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);

    std::vector<QWidget *> first;
    FieldRow::Options nameOptions;
    nameOptions.placeholder = t.t("required");
    nameOptions.key = QStringLiteral("key-name");
    first.push_back(new FieldRow(
        t.t("name"), key.label,
        [self](const QString &text) {
            if (!self) return;
            self->_working->label = text;
            self->changed();
        },
        nameOptions));
    if (!device) {
        FieldRow::Options passOptions;
        passOptions.placeholder = t.t("optional");
        passOptions.secret = true;
        passOptions.key = QStringLiteral("key-passphrase");
        first.push_back(new FieldRow(
            t.t("passphrase"), key.passphrase.value_or(QString()),
            [self](const QString &text) {
                if (!self) return;
                self->_working->passphrase = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
                self->changed();
                self->inspect();
            },
            passOptions));
    }
    _column->addWidget(new Section(first, {}));

    if (!device && !security) {
        ValueRow::Options switchOptions;
        switchOptions.chevron = false;
        switchOptions.trailing = new HapticSwitch(
            key.deviceOnly,
            [self](bool on) {
                if (!self) return;
                self->_working->deviceOnly = on;
                self->changed();
            },
            std::nullopt, QStringLiteral("device-only-switch"));
        Section::Options options;
        options.footer = key.elsewhere ? t.t("elsewhereKey") : t.t("deviceOnlyKeyNote");
        options.footerIsError = key.elsewhere;
        _column->addWidget(new Section({new ValueRow(t.t("deviceKeyBadge"), switchOptions)}, options));
    }

    Section::Options publicOptions;
    publicOptions.header = t.t("publicKey");
    if (!device) {
        auto *field = new TextAreaRow(
            key.publicKey,
            [self](const QString &text) {
                if (!self) return;
                self->_working->publicKey = text;
                self->changed();
            },
            t.t("optional"), 3);
        field->setObjectName(QStringLiteral("key-public"));
        _publicField = field;
        _column->addWidget(new Section({field}, publicOptions));
    } else {
        auto *fixed = new TextBlock(core::shownFromServer(key.publicKey), Ws::footnote, Ws::label, 5);
        fixed->setFont(kit::T::monoFont(12));
        fixed->setObjectName(QStringLiteral("key-public-fixed"));
        auto *box = new QWidget;
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(16, 10, 14, 10);
        row->addWidget(fixed);
        _column->addWidget(new Section({box}, publicOptions));
    }
    _actions = new QWidget;
    _actions->setLayout(new QVBoxLayout);
    _actions->layout()->setContentsMargins(0, 0, 0, 0);
    _column->addWidget(_actions);

    if (device || security) {
        Section::Options noteOptions;
        noteOptions.header = t.t("privateKey");
        auto *note = new TextBlock(keyNote(key, t), Ws::subhead, Ws::secondary, 6);
        note->setObjectName(QStringLiteral("key-device-note"));
        auto *box = new QWidget;
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(16, 10, 14, 10);
        row->addWidget(note);
        _column->addWidget(new Section({box}, noteOptions));
    }
    _private = new QWidget;
    _private->setLayout(new QVBoxLayout);
    _private->layout()->setContentsMargins(0, 0, 0, 0);
    if (!device) _column->addWidget(_private);

    Section::Options certOptions;
    certOptions.header = t.t("certificate");
    auto *cert = new TextAreaRow(
        key.certificate.value_or(QString()),
        [self](const QString &text) {
            if (!self) return;
            self->_working->certificate = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
            self->changed();
        },
        t.t("optional"), 2);
    cert->setObjectName(QStringLiteral("key-certificate"));
    _column->addWidget(new Section({cert}, certOptions));
    _column->addWidget(new Section({actionRow(
                                       QStringLiteral("key-remove"), std::nullopt, t.t("phRemoveKey"),
                                       [self] {
                                           if (self) self->remove();
                                       },
                                       true, true)},
                                   {}));

    LargePage::Options options;
    options.back = t.t("keys");
    if (autoSaver()) options.trailing = new AutoSaveTrailing(autoSaver());
    _title = key.label.isEmpty() ? t.t("addExistingKey") : core::shownFromServer(key.label);
    _page = new LargePage(_title, {body}, options);
    _outer->addWidget(_page);
    _hadPublic = !key.publicKey.trimmed().isEmpty();
    _hadPrivate = !key.privateKey.trimmed().isEmpty();
    auto *actionsLayout = static_cast<QVBoxLayout *>(_actions->layout());
    if (QWidget *rows = publicActions()) actionsLayout->addWidget(rows);
    if (!device) static_cast<QVBoxLayout *>(_private->layout())->addWidget(privateSection());
    inspect();
}

QWidget *KeyDetailPage::publicActions()
{
    if (_working->publicKey.trimmed().isEmpty()) return nullptr;
    const KeyTexts t(_vault.language());
    QPointer<KeyDetailPage> self(this);
    std::vector<QWidget *> rows;
    rows.push_back(
        actionRow(QStringLiteral("key-copy-public"), kit::AnyIcon::Source(copyIcon), t.t("copyPublicKey"), [self] {
            if (!self) return;
            QGuiApplication::clipboard()->setText(self->_working->publicKey.trimmed());
            Haptic::success();
            PhoneToast::show(self, {KeyTexts(self->_vault.language()).t("copied")});
        }));
    if (_exporting) {
        rows.push_back(
            actionRow(QStringLiteral("key-export"), kit::AnyIcon::Source(uploadIcon), t.t("exportAdding"), {}));
    } else {
        rows.push_back(
            actionRow(QStringLiteral("key-export"), kit::AnyIcon::Source(uploadIcon), t.t("addToServer"), [self] {
                if (self) self->exportKey();
            }));
    }
    return new Section(rows, {});
}

QWidget *KeyDetailPage::privateSection()
{
    const KeyTexts t(_vault.language());
    QPointer<KeyDetailPage> self(this);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    std::vector<QWidget *> rows;
    rows.push_back(
        actionRow(QStringLiteral("key-load-file"), kit::AnyIcon::Source(documentIcon), t.t("loadFile"), [self] {
            if (self) self->loadFile();
        }));
    if (_fieldOpen) {
        auto *field = new TextAreaRow(
            _working->privateKey,
            [self](const QString &text) {
                if (!self) return;
                self->_working->privateKey = text;
                self->changed();
                self->inspect();
            },
            t.t("pastePrivateKey"), 6);
        field->setObjectName(QStringLiteral("key-private"));
        rows.push_back(field);
    }
    Section::Options options;
    options.header = t.t("privateKey");
    column->addWidget(new Section(rows, options));
    if (!_working->privateKey.trimmed().isEmpty()) {
        column->addWidget(new Section({actionRow(QStringLiteral("key-reveal"), kit::AnyIcon::Source(eyeIcon),
                                                 _revealed ? t.t("hidePrivateKey") : t.t("showPrivateKey"),
                                                 [self] {
                                                     if (self) self->reveal();
                                                 })},
                                      {}));
    }
    auto *foot = new QWidget;
    auto *row = new QHBoxLayout(foot);
    row->setContentsMargins(32, 7, 32, 0);
    auto *note = new TextBlock(QString(), Ws::footnote.sized(14), Ws::secondary, 6);
    note->setObjectName(QStringLiteral("key-private-note"));
    row->addWidget(note);
    _privateNote = note;
    column->addWidget(foot);
    return box;
}

void KeyDetailPage::rebuildActions()
{
    if (!_actions) return;
    _hadPublic = !_working->publicKey.trimmed().isEmpty();
    auto *layout = static_cast<QVBoxLayout *>(_actions->layout());
    clearBox(layout);
    if (QWidget *rows = publicActions()) layout->addWidget(rows);
}

QString KeyDetailPage::privateNote() const { return _privateNote ? _privateNote->text() : QString(); }

void KeyDetailPage::refreshDynamic()
{
    vault::SshKey &key = *_working;
    const bool hasPublic = !key.publicKey.trimmed().isEmpty();
    if (hasPublic != _hadPublic) rebuildActions();
    const bool hasPrivate = !key.privateKey.trimmed().isEmpty();
    if (hasPrivate != _hadPrivate && _private && !key.device) {
        // Only the rows under the field change; the field keeps the focus.
        _hadPrivate = hasPrivate;
        auto *box = _private->layout()->count() ? _private->layout()->itemAt(0)->widget() : nullptr;
        if (box) {
            auto *column = static_cast<QVBoxLayout *>(box->layout());
            const KeyTexts t(_vault.language());
            QPointer<KeyDetailPage> self(this);
            if (hasPrivate && column->count() == 2) {
                column->insertWidget(1,
                                     new Section({actionRow(QStringLiteral("key-reveal"), kit::AnyIcon::Source(eyeIcon),
                                                            _revealed ? t.t("hidePrivateKey") : t.t("showPrivateKey"),
                                                            [self] {
                                                                if (self) self->reveal();
                                                            })},
                                                 {}));
            } else if (!hasPrivate && column->count() == 3) {
                QLayoutItem *item = column->takeAt(1);
                if (item->widget()) item->widget()->deleteLater();
                delete item;
            }
        }
    }
    if (_publicField && !_publicField->hasFocus() && _publicField->toPlainText() != key.publicKey)
        _publicField->setValue(key.publicKey);
    if (!_privateNote) return;
    const KeyTexts t(_vault.language());
    std::optional<QString> note = ::keys::inspectedForForm(key, _vault.language());
    QString text = note.value_or(t.t("checkingKey"));
    if (text.isEmpty() && !key.label.trimmed().isEmpty() && key.privateKey.trimmed().isEmpty() &&
        key.publicKey.trimmed().isEmpty())
        text = t.t("required");
    const bool danger = text == t.t("incorrectFormat") || text == t.t("required") || text == t.t("tooManyRounds");
    _privateNote->setText(text);
    _privateNote->setColour(danger ? Ws::danger : Ws::secondary);
    _privateNote->parentWidget()->setVisible(!text.isEmpty());
}

void KeyDetailPage::inspect()
{
    refreshDynamic();
    vault::SshKey &key = *_working;
    if (key.privateKey.trimmed().isEmpty() || ::keys::cachedInspection(key.privateKey, key.passphrase)) return;
    // The derivation of an encrypted key runs on a worker; the outcome shows when it comes, for
    // the text and passphrase still typed.
    QPointer<KeyDetailPage> self(this);
    [](QPointer<KeyDetailPage> self, QString privateKey, std::optional<QString> passphrase) -> QCoro::Task<void> {
        co_await ::keys::inspectKeyAway(privateKey, passphrase);
        if (!self || self->_working->privateKey != privateKey || self->_working->passphrase != passphrase) co_return;
        const QString before = self->_working->publicKey;
        self->refreshDynamic();
        if (self->_working->publicKey != before) self->changed();
    }(self, key.privateKey, key.passphrase);
}

QCoro::Task<void> KeyDetailPage::reveal()
{
    const auto alive = _alive;
    if (!_revealed) {
        const app::AppLock *lock = _services.get<app::LockState>().appLock();
        const bool may = co_await ::keys::RevealGate::mayReveal(this, lock);
        if (!*alive || !may) co_return;
    }
    _revealed = !_revealed;
    _fieldOpen = _revealed || _working->privateKey.trimmed().isEmpty();
    auto *layout = static_cast<QVBoxLayout *>(_private->layout());
    clearBox(layout);
    _hadPrivate = !_working->privateKey.trimmed().isEmpty();
    layout->addWidget(privateSection());
    refreshDynamic();
}

QCoro::Task<void> KeyDetailPage::loadFile()
{
    const KeyTexts t(_vault.language());
    const auto alive = _alive;
    const std::optional<QString> path = pickKeyFile(this, t.t("pickKeyFile"));
    if (!*alive || !path) co_return;
    QFile file(*path);
    QByteArray bytes;
    ::keys::KeyFileResult result = ::keys::KeyFileResult::notAKey;
    if (file.open(QIODevice::ReadOnly)) {
        bytes = file.read(::keys::KeyActions::maxKeyFileBytes + 1);
        const QString fileName = QFileInfo(*path).fileName();
        result = co_await ::keys::KeyActions::loadKeyText(_vault.data(), _working, fileName, bytes);
    }
    std::fill(bytes.begin(), bytes.end(), '\0');
    if (!*alive) co_return;
    build();
    switch (result) {
    case ::keys::KeyFileResult::cancelled:
        break;
    case ::keys::KeyFileResult::loaded:
        Haptic::success();
        PhoneToast::show(this, {t.t("fileLoaded")});
        break;
    case ::keys::KeyFileResult::needsPassphrase:
        PhoneToast::show(this, {t.t("needsPassphrase")});
        break;
    case ::keys::KeyFileResult::tooManyRounds:
        PhoneToast::show(this, {t.t("tooManyRounds")});
        break;
    case ::keys::KeyFileResult::notAKey:
        PhoneToast::show(this, {t.t("phFileNotAKey")});
        break;
    }
    watchForm();
}

QCoro::Task<void> KeyDetailPage::exportKey()
{
    const KeyTexts t(_vault.language());
    const auto alive = _alive;
    const std::optional<QString> line = ::keys::KeyActions::publicKeyOf(*_working);
    if (!line) {
        PhoneToast::show(this, {t.t("noPublicKey")});
        co_return;
    }
    PhoneNavigator *navigator = PhoneNavigator::of(this);
    if (!navigator) co_return;
    vault::AppData &data = _vault.data();
    const std::shared_ptr<vault::Host> host = co_await ExportKeyPage::ask(*navigator, data, _vault.language());
    if (!*alive || !host) co_return;
    _exporting = true;
    rebuildActions();
    const std::shared_ptr<vault::SshKey> stored = _stored;
    const QString hostTitle = core::shownFromServer(host->title(_vault.language()));
    QWidget *context = this;
    std::optional<QString> failure;
    try {
        app::ToolConnections &tools = _services.get<app::ToolConnections>();
        const bool added = co_await ::keys::exportKey(tools, *line, host);
        if (!*alive) co_return;
        Haptic::success();
        const auto login = data.effectiveIdentity(*host);
        const bool offer = host->vaultId == stored->vaultId && data.canWriteIn(stored->vaultId) &&
            (!login || login->keyId != stored->id);
        ToastRequest toast;
        toast.text = added ? t.t("exportAdded", {{QStringLiteral("host"), hostTitle}})
                           : t.t("exportAlready", {{QStringLiteral("host"), hostTitle}});
        if (offer) {
            toast.actionLabel = t.t("useToSignIn");
            toast.actionKey = QStringLiteral("key-use-for-login");
            QPointer<QWidget> where(context);
            app::OpenVault *vault = &_vault;
            toast.action = [where, vault, host, stored] {
                ::keys::KeyActions::useKeyFor(vault->data(), *host, *stored);
                if (where)
                    PhoneToast::show(
                        where,
                        {KeyTexts(vault->language())
                             .t("nowLogsIn",
                                {{QStringLiteral("host"), core::shownFromServer(host->title(vault->language()))}})});
            };
        }
        PhoneToast::show(this, toast);
    } catch (const std::exception &error) {
        failure = t.t("exportFailed", {{QStringLiteral("error"), core::shownError(error)}});
    }
    if (!*alive) co_return;
    _exporting = false;
    rebuildActions();
    const QString title = t.t("addToServer");
    if (failure) co_await PhoneDialogs::showMessage(this, title, *failure);
}

QCoro::Task<void> KeyDetailPage::remove()
{
    const KeyTexts t(_vault.language());
    const auto alive = _alive;
    QString text = t.t("phRemoveKeyText");
    if (_stored->device && ::keys::DeviceKeys::isHere(_stored->device))
        text += QStringLiteral("\n\n") + t.t("deviceKeyRemovedHere");
    const QString title = t.t("phRemoveKey");
    const bool yes = co_await PhoneDialogs::confirmRemove(this, title, text);
    if (!yes || !*alive) co_return;
    const std::shared_ptr<vault::SshKey> stored = _stored;
    vault::AppData &data = _vault.data();
    // Nothing of the page is written back onto the trashed key.
    dispose();
    if (stored->device) co_await ::keys::DeviceKeys::forget(*stored->device);
    data.trash(stored);
    if (!*alive) co_return;
    if (PhoneNavigator *navigator = PhoneNavigator::of(this)) navigator->pop();
}

} // namespace mobile::keys
