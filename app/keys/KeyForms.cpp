#include "app/keys/KeyForms.h"

#include "app/forms/DeskForm.h"
#include "app/forms/DeskTexts.h"
#include "app/keys/KeyBadges.h"
#include "app/keys/service/DeviceKeys.h"
#include "app/keys/service/KeyChecks.h"
#include "app/keys/views/RevealGate.h"
#include "app/kit/AutoSaveSecret.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/EntryEditing.h"
#include "app/kit/Field.h"
#include "app/kit/Inspector.h"
#include "app/kit/KitText.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "core_api/ShownText.h"
#include "data/keys/KeyActions.h"
#include "data/keys/KeyInspections.h"
#include "data/keys/KeyNotes.h"
#include "data/keys/KeyTexts.h"
#include "data/vault/Identity.h"
#include "data/vault/SecretRefs.h"
#include "data/vault/SshKey.h"
#include "terminal/CT.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace keys {

namespace {

using kit::T;

constexpr int kInspectDelayMs = 350;

// A secret on the clipboard, marked so that clipboard managers do not keep it.
void copySecret(const QString &text)
{
    auto *mime = new QMimeData;
    mime->setText(text);
    mime->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(mime);
}

kit::KitLabel *note(const QString &text, kit::ColourRole colour, const QString &key = {})
{
    auto *label = new kit::KitLabel(text, T::font(12), std::move(colour));
    label->setWordWrap(true);
    if (!key.isEmpty()) label->setObjectName(key);
    label->setVisible(!text.isEmpty());
    return label;
}

// The box shown instead of a stored private key until the user asks to see it.
class HiddenKey final : public QWidget {
public:
    HiddenKey(const QString &language, std::function<void()> onShow, std::function<void()> onCopy,
              const QString &problem)
    {
        const KeyTexts t(language);
        // The connect texts' words, as every place that hides a secret says them.
        const terminal::CT &ct = terminal::CT::of(language);
        setObjectName(QStringLiteral("key-private-hidden"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto *box = new QWidget;
        box->setMinimumHeight(40);
        auto *boxRow = new QHBoxLayout(box);
        boxRow->setContentsMargins(12, 8, 12, 8);
        boxRow->setSpacing(8);
        boxRow->addWidget(
            new kit::AnyIcon(kit::AnyIcon::Source(kit::QvGlyph::lock), 15, kit::ColourRole(&T::textMuted)));
        auto *hiddenText = new kit::KitLabel(ct.t(QStringLiteral("keyHidden")), T::font(12.5), &T::textMuted);
        hiddenText->setWordWrap(true);
        boxRow->addWidget(hiddenText, 1);
        column->addWidget(box);
        _box = box;
        _problem = note(problem, &T::danger, QStringLiteral("key-problem"));
        _problem->setVisible(!problem.isEmpty());
        column->addWidget(_problem);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        kit::FlatButton::Options showLook;
        showLook.icon = kit::AnyIcon::Source(char32_t(0xe8f4)); // "visibility"
        auto *show = new kit::FlatButton(ct.t(QStringLiteral("keyShow")), std::move(onShow), showLook);
        show->setObjectName(QStringLiteral("key-private-show"));
        kit::FlatButton::Options copyLook;
        copyLook.icon = kit::AnyIcon::Source(char32_t(0xe14d)); // "content_copy"
        auto *copy = new kit::FlatButton(t.t("copy"), std::move(onCopy), copyLook);
        copy->setObjectName(QStringLiteral("key-private-copy"));
        buttons->addWidget(show);
        buttons->addWidget(copy);
        buttons->addStretch(1);
        column->addLayout(buttons);
        box->installEventFilter(this);
    }

    // What is wrong with the key, empty while nothing is; an inspection started later fills it.
    kit::KitLabel *problem() const { return _problem; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _box && event->type() == QEvent::Paint) {
            QPainter p(_box);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(T::line());
            p.setBrush(T::paper());
            p.drawRoundedRect(QRectF(_box->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        }
        return false;
    }

private:
    QWidget *_box;
    kit::KitLabel *_problem;
};

// The device-only switch of a key (`forKey`) or a login, storing the flag in the edited copy.
template<class Item> QWidget *deviceOnlyOf(const FormContext &c, const std::shared_ptr<KeychainEdit<Item>> &edit,
                                           std::function<void()> changed, bool forKey)
{
    const Item &item = *edit->working();
    QWidget *row = KeyBadges::deviceOnlySwitch(
        item.deviceOnly,
        [edit, changed](bool on) {
            edit->working()->deviceOnly = on;
            changed();
        },
        forKey, item.elsewhere, c.language);
    row->setEnabled(!c.readOnly);
    return row;
}

kit::Field *field(const QString &label, const QString &value, bool readOnly, const QString &key, int lines = 1,
                  bool secret = false, bool mono = false)
{
    kit::Field::Options o;
    o.label = label;
    o.value = value;
    o.maxLines = lines;
    o.secret = secret;
    o.monospace = mono;
    auto *f = new kit::Field(o);
    f->setObjectName(key);
    f->setEnabled(!readOnly);
    return f;
}

// The flows of the forms' buttons; their arguments are copied into each coroutine, since the
// button that started one may be gone when it resumes.
QCoro::Task<void> showKey(QWidget *context, const app::AppLock *lock, QSet<QString> *revealed,
                          std::function<void()> redraw, QString id)
{
    QPointer<QWidget> frame(context);
    auto asked = RevealGate::mayReveal(frame, lock);
    const bool ok = co_await std::move(asked);
    if (!ok || !frame) co_return;
    revealed->insert(id);
    if (redraw) redraw();
}

QCoro::Task<void> copyKey(QWidget *context, const app::AppLock *lock, QString keyText, QString language)
{
    QPointer<QWidget> frame(context);
    auto asked = RevealGate::mayReveal(frame, lock);
    const bool ok = co_await std::move(asked);
    if (!ok || !frame) co_return;
    copySecret(vault::SecretRefs::reveal(keyText));
    kit::showToast(frame, KeyTexts(language).t("copied"));
}

} // namespace

QCoro::Task<bool> removeKey(QWidget *context, vault::AppData *data, kit::EntryEditing *editing,
                            std::shared_ptr<vault::SshKey> stored, QString language)
{
    QPointer<QWidget> frame(context);
    const KeyTexts t(language);
    QString message = t.t("removeKeyText");
    if (DeviceKeys::isHere(stored->device)) message += QLatin1Char(' ') + t.t("deviceKeyRemovedHere");
    auto asked = kit::dialogs::confirmRemove(frame, t.t("removeKeyTitle"), message);
    const bool ok = co_await std::move(asked);
    if (!ok || !frame) co_return false;
    // The device's own copy goes first; the vault's record follows without waiting for it.
    if (stored->device) DeviceKeys::forget(*stored->device);
    if (editing->isEditing(stored.get())) editing->cancelEntry();
    data->trash(stored);
    co_return true;
}

QCoro::Task<bool> removeLogin(QWidget *context, vault::AppData *data, kit::EntryEditing *editing,
                              std::shared_ptr<vault::Identity> stored, QString language)
{
    QPointer<QWidget> frame(context);
    const KeyTexts t(language);
    auto asked = kit::dialogs::confirmRemove(frame, t.t("removeLoginTitle"), t.t("removeLoginText"));
    const bool ok = co_await std::move(asked);
    if (!ok || !frame) co_return false;
    if (editing->isEditing(stored.get())) editing->cancelEntry();
    data->remove(stored);
    co_return true;
}

namespace {

kit::Inspector::Params frameFor(const FormContext &c, kit::EntryEditBase &edit)
{
    kit::Inspector::Params p;
    kit::EntryEditing *editing = c.editing;
    p.onClose = [editing] { editing->closeEntry(); };
    if (!c.readOnly) {
        p.onSave = [editing] { editing->saveEntry(); };
        p.onCancel = [editing] { editing->cancelEntry(); };
        p.saver = editing->entryAutoSave(&edit);
    }
    p.dirty = edit.changed() || edit.isNew();
    p.accent = &T::amber;
    return p;
}

} // namespace

namespace {

// A line that cannot wrap and is compared character by character stays whole in a narrow form:
// drawn smaller, down to 8 px, where its room is narrower than the line at its size, instead of
// widening the form under its scroll bar.
class WholeLine final : public QObject {
public:
    WholeLine(QLabel *label, int size) : QObject(label), _label(label), _size(size)
    {
        label->setMinimumWidth(0);
        label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
        label->setFont(T::font(size));
        label->installEventFilter(this);
    }

    void fit()
    {
        const int room = _label->contentsRect().width();
        int size = _size;
        while (size > 8 && QFontMetrics(T::font(size)).horizontalAdvance(_label->text()) > room) --size;
        if (const QFont font = T::font(size); _label->font() != font) _label->setFont(font);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) fit();
        return false;
    }

private:
    QLabel *_label;
    int _size;
};

// Inspects the edited key on a worker and shows the outcome in the form's problem line, when
// the key and passphrase are still the ones asked about.
QCoro::Task<void> inspectInto(std::shared_ptr<KeyEdit> edit, QPointer<kit::KitLabel> label, QString language,
                              std::function<void()> changed)
{
    const QString privateKey = edit->working()->privateKey;
    const std::optional<QString> passphrase = edit->working()->passphrase;
    auto inspecting = inspectKeyAway(privateKey, passphrase);
    const KeyInspection inspection = co_await std::move(inspecting);
    if (!label || edit->working()->privateKey != privateKey || edit->working()->passphrase != passphrase) co_return;
    const QString before = edit->working()->publicKey;
    const QString text = privateKey.trimmed().isEmpty() ? QString()
                                                        : keyProblem(*edit->working(), inspection, language);
    label->setText(text);
    label->setVisible(!text.isEmpty());
    if (edit->working()->publicKey != before && changed) changed();
}

// Reads the picked file and has it inspected on a worker; the outcome shows as a toast.
QCoro::Task<void> loadKeyFile(QPointer<QWidget> frame, std::shared_ptr<KeyEdit> edit, vault::AppData *data,
                              QString path, std::function<void()> redraw, QString language)
{
    QFile file(path);
    QByteArray bytes;
    KeyFileResult result = KeyFileResult::notAKey;
    if (file.open(QIODevice::ReadOnly)) {
        bytes = file.read(KeyActions::maxKeyFileBytes + 1);
        auto loading = KeyActions::loadKeyText(*data, edit->working(), path, bytes);
        result = co_await std::move(loading);
    }
    std::fill(bytes.begin(), bytes.end(), '\0');
    if (!frame) co_return;
    const KeyTexts texts(language);
    kit::showToast(frame,
                   result == KeyFileResult::loaded                ? texts.t("fileLoaded")
                       : result == KeyFileResult::needsPassphrase ? texts.t("fileNeedsPassphrase")
                       : result == KeyFileResult::tooManyRounds   ? texts.t("tooManyRounds")
                                                                  : texts.t("fileNotAKey"));
    if (redraw) redraw();
}

} // namespace

QWidget *keyForm(const FormContext &c, std::shared_ptr<KeyEdit> edit)
{
    const KeyTexts t(c.language);
    vault::SshKey &key = *edit->working();
    const std::shared_ptr<vault::SshKey> stored = edit->original();
    kit::Inspector::Params p = frameFor(c, *edit);
    p.title = key.label.isEmpty() ? t.t("unnamedKey") : key.label;
    p.subtitle = keyListLabel(key, c.language);
    p.icon = kit::QvGlyph::key;
    if (c.readOnly) p.note = t.t("readOnly");
    // In the footer, where it stays in view however long the form: it adds the stored key, so a
    // new one, or one with nothing to add, cannot be added yet.
    QPointer<kit::FlatButton> add;
    if (c.exportKey) {
        const auto exportKey = c.exportKey;
        kit::FlatButton::Options look;
        look.icon = kit::QvGlyph::upload;
        add = new kit::FlatButton(
            t.t("addToServer"), [exportKey, stored] { exportKey(stored); }, look);
        add->setObjectName(QStringLiteral("key-export"));
        p.footer.push_back(add);
    }
    const auto refreshAdd = [add, edit] {
        if (!add) return;
        const vault::SshKey &now = *edit->working();
        add->setEnabled(!edit->isNew() && (!now.privateKey.trimmed().isEmpty() || !now.publicKey.trimmed().isEmpty()));
    };
    refreshAdd();
    auto *inspector = new kit::Inspector(p);
    inspector->setObjectName(QStringLiteral("inspector"));
    QPointer<kit::Inspector> frame(inspector);
    const auto changed = [frame, refreshAdd] {
        refreshAdd();
        if (frame) frame->refresh();
    };

    auto *name = field(t.t("name"), key.label, c.readOnly, QStringLiteral("key-name"));
    QObject::connect(name, &kit::Field::changed, inspector, [edit, changed, frame, t](const QString &text) {
        edit->working()->label = text;
        if (frame) frame->setTitle(text.isEmpty() ? t.t("unnamedKey") : text);
        changed();
    });
    std::vector<QWidget *> generalRows{name};
    // A device key says beside its name where it is held.
    if (key.device) {
        auto *line = new QWidget;
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(KeyBadges::deviceKey(*key.device, c.language));
        row->addStretch(1);
        generalRows.push_back(line);
    }
    const bool securityKey = key.publicKey.trimmed().startsWith(QLatin1String("sk-"));

    // The private key: hidden once stored, until the user asks and the app lock agrees.
    const bool hide = !edit->isNew() && !stored->privateKey.isEmpty() && !c.revealed->contains(stored->id);
    // The inspection known so far; a key not inspected yet is inspected on a worker below.
    const bool askProblem = edit->errorsShown || !key.privateKey.isEmpty();
    const std::optional<QString> known = askProblem ? inspectedForForm(key, c.language) : QString();
    auto *problem = note(known.value_or(t.t("checkingKey")), &T::danger, QStringLiteral("key-problem"));
    // Where the inspection's outcome goes: under the private-key field, or under the hidden box.
    auto problemAt = std::make_shared<QPointer<kit::KitLabel>>(problem);
    // The core's inspection waits for typing to pause: opening an encrypted key is slow.
    auto *inspectLater = new QTimer(inspector);
    inspectLater->setSingleShot(true);
    inspectLater->setInterval(kInspectDelayMs);
    QObject::connect(inspectLater, &QTimer::timeout, inspector, [edit, problemAt, language = c.language, changed] {
        inspectInto(edit, *problemAt, language, changed);
    });
    std::vector<QWidget *> privateRows;
    QPointer<kit::Field> publicField;
    QPointer<kit::KitLabel> fingerprint;
    if (!key.device) {
        // The passphrase belongs to the key as a whole: shown whether the private key is or not.
        auto *passphrase = field(t.t("passphrase"), key.passphrase.value_or(QString()), c.readOnly,
                                 QStringLiteral("key-passphrase"), 1, true);
        QObject::connect(passphrase, &kit::Field::changed, inspector,
                         [edit, inspectLater, changed](const QString &text) {
                             edit->working()->passphrase = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
                             inspectLater->start();
                             changed();
                         });
        generalRows.push_back(new kit::AutoSaveSecret(passphrase));
        // A security key's private part stays in the hardware token: nothing to keep here only.
        if (!securityKey) generalRows.push_back(deviceOnlyOf(c, edit, changed, true));
    }
    auto *nameSection = new kit::InspectorSection(t.t("keyForm"), generalRows);
    if (key.device) {
        // A device key's private half never leaves the hardware that holds it.
        const QString device = key.device->device.isEmpty() ? t.t("unknownDevice")
                                                            : core::shownFromServer(key.device->device);
        QString text = t.t("deviceKeyPrivate", {{QStringLiteral("device"), device}});
        if (!DeviceKeys::isHere(key.device))
            text += QLatin1Char(' ') + t.t("deviceKeyNotHere", {{QStringLiteral("device"), device}});
        // Whether signing asks for the owner each time.
        const terminal::CT &ct = terminal::CT::of(c.language);
        text += QLatin1Char('\n') +
            ct.t(key.device->presence ? QStringLiteral("deviceKeyPresenceOn") : QStringLiteral("deviceKeyPresenceOff"));
        privateRows.push_back(note(text.trimmed(), &T::textMuted, QStringLiteral("device-key-note")));
        delete problem;
        problem = nullptr;
    } else if (hide) {
        const app::AppLock *lock = c.lock;
        QSet<QString> *revealed = c.revealed;
        const auto redraw = c.redraw;
        const QString id = stored->id;
        const QString keyText = stored->privateKey;
        const QString language = c.language;
        auto *hidden = new HiddenKey(
            c.language, [frame, lock, revealed, redraw, id] { showKey(frame.data(), lock, revealed, redraw, id); },
            [frame, lock, keyText, language] { copyKey(frame.data(), lock, keyText, language); },
            known.value_or(QString()));
        privateRows.push_back(hidden);
        *problemAt = hidden->problem();
        // A key not inspected yet (one just generated) is inspected now; until then nothing shows.
        if (!known) inspectInto(edit, hidden->problem(), c.language, changed);
        delete problem;
        problem = nullptr;
    } else {
        const QString shown = vault::SecretRefs::isSecretRef(key.privateKey) ? vault::SecretRefs::reveal(key.privateKey)
                                                                             : key.privateKey;
        auto *privateField = field(t.t("privateKey"), shown, c.readOnly, QStringLiteral("key-private"), 8, false, true);
        // After a refused save a key with neither half says the private one is wanted.
        const auto required = [edit, t]() -> QString {
            const vault::SshKey &now = *edit->working();
            return edit->errorsShown && now.privateKey.trimmed().isEmpty() && now.publicKey.trimmed().isEmpty()
                ? t.t("required")
                : QString();
        };
        privateField->setError(required());
        QPointer<kit::Field> privateAt(privateField);
        if (!known) inspectInto(edit, *problemAt, c.language, changed);
        QObject::connect(privateField, &kit::Field::changed, inspector,
                         [edit, inspectLater, changed, privateAt, required](const QString &text) {
                             edit->working()->privateKey = text;
                             if (!text.isEmpty()) edit->working()->elsewhere = false;
                             if (privateAt) privateAt->setError(required());
                             inspectLater->start();
                             changed();
                         });
        privateRows = {new kit::AutoSaveSecret(privateField), problem};
        // A stored key shown on request can be hidden again, and copied as the secret it is.
        if (!edit->isNew() && !stored->privateKey.isEmpty()) {
            const terminal::CT &ct = terminal::CT::of(c.language);
            auto *buttons = new QWidget;
            auto *line = new QHBoxLayout(buttons);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            QSet<QString> *revealed = c.revealed;
            const auto redraw = c.redraw;
            const QString id = stored->id;
            kit::FlatButton::Options hideLook;
            hideLook.icon = kit::AnyIcon::Source(char32_t(0xe8f5)); // "visibility_off"
            auto *hideButton = new kit::FlatButton(
                ct.t(QStringLiteral("keyHide")),
                [revealed, redraw, id] {
                    revealed->remove(id);
                    if (redraw) redraw();
                },
                hideLook);
            hideButton->setObjectName(QStringLiteral("key-private-hide"));
            auto *copyButton = new kit::FlatButton(
                t.t("copy"), [edit] { copySecret(vault::SecretRefs::reveal(edit->working()->privateKey)); });
            copyButton->setObjectName(QStringLiteral("key-private-copy"));
            line->addWidget(hideButton);
            line->addWidget(copyButton);
            line->addStretch(1);
            privateRows.push_back(buttons);
        }
        if (!c.readOnly && c.pickFile) {
            vault::AppData *data = c.data;
            const auto pick = c.pickFile;
            const auto redraw = c.redraw;
            const QString language = c.language;
            auto *load = new kit::FlatButton(t.t("loadFile"), [frame, edit, data, pick, redraw, language] {
                if (!frame) return;
                const QString path = pick(frame);
                if (path.isEmpty()) return;
                loadKeyFile(QPointer<QWidget>(frame.data()), edit, data, path, redraw, language);
            });
            load->setObjectName(QStringLiteral("key-load-file"));
            privateRows.push_back(load);
        }
    }
    // A security key's private part stays on the token: the section says so above its key file.
    if (securityKey && !key.device)
        privateRows.insert(privateRows.begin(),
                           note(terminal::CT::of(c.language).t(QStringLiteral("securityKeyText")), &T::textMuted,
                                QStringLiteral("device-key-note")));
    auto *privateSection = new kit::InspectorSection(t.t("privateKey"), privateRows);

    auto *publicKey = field(t.t("publicKey"), key.publicKey, c.readOnly, QStringLiteral("key-public"), 5, false, true);
    publicField = publicKey;
    // Whole: a fingerprint is compared with another one character by character.
    auto *print = note(keyFingerprint(key.publicKey), &T::textMuted, QStringLiteral("key-fingerprint"));
    print->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *fit = new WholeLine(print, 11);
    fingerprint = print;
    QObject::connect(publicKey, &kit::Field::changed, inspector,
                     [edit, fingerprint, fit = QPointer<WholeLine>(fit), changed](const QString &text) {
                         edit->working()->publicKey = text;
                         if (fingerprint) {
                             fingerprint->setText(keyFingerprint(text));
                             fingerprint->setVisible(!fingerprint->text().isEmpty());
                         }
                         if (fit) fit->fit();
                         changed();
                     });
    std::vector<QWidget *> publicRows{publicKey, print};
    auto *copy = new kit::FlatButton(t.t("copy"), [typed = QPointer<kit::Field>(publicKey)] {
        if (typed) QGuiApplication::clipboard()->setText(typed->text());
    });
    copy->setObjectName(QStringLiteral("key-public-copy"));
    copy->setVisible(!key.publicKey.isEmpty());
    QObject::connect(publicKey, &kit::Field::changed, copy,
                     [copy](const QString &text) { copy->setVisible(!text.isEmpty()); });
    publicRows.push_back(copy);
    auto *publicSection = new kit::InspectorSection(t.t("publicKey"), publicRows);

    auto *certificate = field(t.t("certificate"), key.certificate.value_or(QString()), c.readOnly,
                              QStringLiteral("key-certificate"), 3, false, true);
    QObject::connect(certificate, &kit::Field::changed, inspector, [edit, changed](const QString &text) {
        edit->working()->certificate = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        changed();
    });
    auto *advancedSection = new kit::InspectorSection(t.t("advanced"), {certificate});

    std::vector<QWidget *> sections{nameSection, privateSection, publicSection, advancedSection};
    if (!c.readOnly && !edit->isNew()) {
        vault::AppData *data = c.data;
        kit::EntryEditing *editing = c.editing;
        const QString language = c.language;
        auto *remove = new kit::FlatButton(
            t.t("removeKey"),
            [frame, data, editing, stored, language] { removeKey(frame.data(), data, editing, stored, language); },
            kit::FlatButton::tinted(&T::danger));
        remove->setObjectName(QStringLiteral("inspector-remove"));
        sections.push_back(remove);
    }
    inspector->setSections(sections);
    return inspector;
}

QWidget *loginForm(const FormContext &c, std::shared_ptr<LoginEdit> edit)
{
    const KeyTexts t(c.language);
    vault::Identity &login = *edit->working();
    kit::Inspector::Params p = frameFor(c, *edit);
    p.title = login.label.isEmpty() ? t.t("newLogin") : login.label;
    p.subtitle = login.username;
    p.icon = kit::QvGlyph::account;
    if (c.readOnly) p.note = t.t("readOnly");
    auto *inspector = new kit::Inspector(p);
    inspector->setObjectName(QStringLiteral("inspector"));
    QPointer<kit::Inspector> frame(inspector);
    const auto changed = [frame] {
        if (frame) frame->refresh();
    };
    // After a refused save a login with neither name nor user says so under its name; typing
    // either takes it away.
    const auto required = [edit, t]() -> QString {
        const vault::Identity &now = *edit->working();
        return edit->errorsShown && now.label.trimmed().isEmpty() && now.username.trimmed().isEmpty() ? t.t("required")
                                                                                                      : QString();
    };
    auto *name = field(t.t("name"), login.label, c.readOnly, QStringLiteral("login-name"));
    name->setError(required());
    QPointer<kit::Field> nameField(name);
    QObject::connect(name, &kit::Field::changed, inspector,
                     [edit, frame, t, changed, nameField, required](const QString &text) {
                         edit->working()->label = text;
                         if (frame) frame->setTitle(text.isEmpty() ? t.t("newLogin") : text);
                         if (nameField) nameField->setError(required());
                         changed();
                     });
    auto *user = field(t.t("username"), login.username, c.readOnly, QStringLiteral("login-user"));
    QObject::connect(user, &kit::Field::changed, inspector,
                     [edit, frame, changed, nameField, required](const QString &text) {
                         edit->working()->username = text;
                         if (frame) frame->setSubtitle(text);
                         if (nameField) nameField->setError(required());
                         changed();
                     });
    // The generator puts a password into the field as typing would.
    auto *generate = new kit::FlatButton(QString(), nullptr, [] {
        kit::FlatButton::Options o;
        o.icon = kit::AnyIcon::Source(char32_t(0xe8e8)); // "verified_user": a strong password
        o.height = 28;
        return o;
    }());
    generate->setObjectName(QStringLiteral("login-password-generate"));
    // Worded as the host and group forms' own button.
    const QString generateText = forms::DeskTexts(c.language).t("generatePassword");
    generate->setToolTip(generateText);
    generate->setSemanticLabel(generateText);
    generate->setVisible(!c.readOnly);
    kit::Field::Options passwordOptions;
    passwordOptions.label = t.t("password");
    passwordOptions.value = login.password.value_or(QString());
    passwordOptions.secret = true;
    passwordOptions.suffix = generate;
    auto *password = new kit::Field(passwordOptions);
    password->setObjectName(QStringLiteral("login-password"));
    password->setEnabled(!c.readOnly);
    QObject::connect(password, &kit::Field::changed, inspector, [edit, changed](const QString &text) {
        edit->working()->password = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        // A password typed here is this device's own now.
        if (!text.isEmpty()) edit->working()->elsewhere = false;
        changed();
    });
    QPointer<kit::Field> passwordField(password);
    QPointer<QWidget> at(inspector);
    generate->setOnPressed([at, passwordField] {
        if (!at || !forms::passwordGenerator().get()) return;
        forms::passwordGenerator().get()->pick(at, [passwordField](std::optional<QString> picked) {
            if (passwordField && picked) passwordField->setText(*picked);
        });
    });
    generate->setEnabled(forms::passwordGenerator().filled());
    QWidget *deviceOnly = deviceOnlyOf(c, edit, changed, false);
    // The key: none or one of the keys of the login's own vault.
    auto *keyChoice = new QComboBox;
    keyChoice->setObjectName(QStringLiteral("login-key"));
    keyChoice->addItem(t.t("noKey"), QString());
    for (const auto &key : c.data->keys) {
        if (key->vaultId != login.vaultId) continue;
        keyChoice->addItem(core::shownFromServer(key->label.isEmpty() ? t.t("unnamedKey") : key->label), key->id);
        if (login.keyId == key->id) keyChoice->setCurrentIndex(keyChoice->count() - 1);
    }
    keyChoice->setEnabled(!c.readOnly);
    QObject::connect(keyChoice, &QComboBox::currentIndexChanged, inspector, [edit, keyChoice, changed](int index) {
        const QString id = keyChoice->itemData(index).toString();
        edit->working()->keyId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        changed();
    });
    std::vector<QWidget *> loginRows{user, new kit::AutoSaveSecret(password), deviceOnly,
                                     new kit::KitLabel(t.t("loginKey"), T::font(12, 500), &T::textMuted), keyChoice};
    std::vector<QWidget *> sections{new kit::InspectorSection(t.t("general"), {name}),
                                    new kit::InspectorSection(t.t("login"), loginRows)};
    if (!c.readOnly && !edit->isNew()) {
        vault::AppData *data = c.data;
        kit::EntryEditing *editing = c.editing;
        const QString language = c.language;
        const std::shared_ptr<vault::Identity> stored = edit->original();
        auto *remove = new kit::FlatButton(
            t.t("removeLogin"),
            [frame, data, editing, stored, language] { removeLogin(frame.data(), data, editing, stored, language); },
            kit::FlatButton::tinted(&T::danger));
        remove->setObjectName(QStringLiteral("inspector-remove"));
        sections.push_back(remove);
    }
    inspector->setSections(sections);
    return inspector;
}

} // namespace keys
