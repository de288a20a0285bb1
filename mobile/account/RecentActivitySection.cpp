#include "mobile/account/RecentActivitySection.h"

#include "app/kit/RowsModel.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/RowsModel.h"
#include "data/account/AccountErrors.h"
#include "data/account/UntrustedName.h"
#include "l10n/Plural.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/ModelRows.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneText.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextAlert.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/Ws.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace mobile {

namespace {

// clang-format off
constexpr l10n::TextRow activityRows[] = {
    {"removeADevice", "Remove a device", "Quitar un dispositivo", "Retirer un appareil", "Togliere un dispositivo"},
    {"theDeviceYouRemove", "The device you remove stops syncing at once. What is already on it stays there: change the vault password too if it is not yours.", "El dispositivo que quites deja de sincronizar al instante. Lo que ya tiene se queda allí: cambia también la contraseña de la bóveda si no es tuyo.", "L'appareil retiré cesse aussitôt de se synchroniser. Ce qu'il contient déjà y reste : changez aussi le mot de passe du coffre s'il n'est pas à vous.", "Il dispositivo che togli smette subito di sincronizzarsi. Quello che contiene già resta lì: cambia anche la password della cassaforte se non è tuo."},
    {"signOutOtherDevices", "Sign out other devices", "Cerrar sesión en otros dispositivos", "Déconnecter les autres appareils", "Disconnetti gli altri dispositivi"},
    {"noOtherDeviceIs", "No other device is signed in to your account.", "No hay ningún otro dispositivo conectado a tu cuenta.", "Aucun autre appareil n'est connecté à votre compte.", "Nessun altro dispositivo è connesso al tuo account."},
    {"removeN", "Remove %1?", "¿Quitar %1?", "Retirer %1 ?", "Togliere %1?"},
    {"signedOut", " signed out.", " desconectado.", " déconnecté.", " disconnesso."},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"everyOtherDeviceStops", "Every other device stops syncing at once and must sign in again with the vault password. This device stays signed in.", "Todos los demás dispositivos dejan de sincronizar al instante y deben volver a iniciar sesión con la contraseña de la bóveda. Este dispositivo sigue conectado.", "Tous les autres appareils cessent aussitôt de se synchroniser et doivent se reconnecter avec le mot de passe du coffre. Cet appareil reste connecté.", "Tutti gli altri dispositivi smettono subito di sincronizzarsi e devono accedere di nuovo con la password della cassaforte. Questo dispositivo resta connesso."},
    l10n::rowOf("vaultPassword", l10n::shared::vaultPassword),
    l10n::rowOf("noOtherDeviceWas", l10n::shared::noOtherDeviceSignedIn),
    {"nDeviceSignedOut", "%1 device signed out.", "%1 dispositivo desconectado.", "%1 appareil déconnecté.", "%1 dispositivo disconnesso."},
    {"nDevicesSignedOut", "%1 devices signed out.", "%1 dispositivos desconectados.", "%1 appareils déconnectés.", "%1 dispositivi disconnessi."},
    {"unusual", "Unusual", "Inusual", "Inhabituel", "Insolito"},
    {"loadingRecentActivity", "Loading recent activity", "Cargando la actividad reciente", "Chargement de l'activité récente", "Caricamento dell'attività recente"},
    {"recentActivityCouldNot", "Recent activity could not be read. Check the connection and try again.", "No se pudo leer la actividad reciente. Comprueba la conexión e inténtalo de nuevo.", "L'activité récente n'a pas pu être lue. Vérifiez la connexion et réessayez.", "Non è stato possibile leggere l'attività recente. Controlla la connessione e riprova."},
    {"tryAgain", "Try again", "Reintentar", "Réessayer", "Riprova"},
    {"nothingYetSignIns", "Nothing yet. Sign-ins and changes to your account will show up here.", "Aún nada. Aquí aparecerán los inicios de sesión y los cambios de tu cuenta.", "Rien pour l'instant. Les connexions et les changements de votre compte s'afficheront ici.", "Ancora niente. Qui compariranno gli accessi e le modifiche al tuo account."},
    {"showLess", "Show less", "Mostrar menos", "Afficher moins", "Mostra meno"},
    {"showAll", "Show all", "Mostrar todo", "Tout afficher", "Mostra tutto"},
    l10n::rowOf("recentActivity", l10n::shared::recentActivity),
    {"signInsDevicesAnd", "Sign-ins, devices and important changes on your account, kept for 90 days. Places are approximate, from the IP address.", "Inicios de sesión, dispositivos y cambios importantes de tu cuenta, guardados 90 días. Los lugares son aproximados, según la dirección IP.", "Connexions, appareils et changements importants de votre compte, conservés 90 jours. Les lieux sont approximatifs, d'après l'adresse IP.", "Accessi, dispositivi e modifiche importanti del tuo account, conservati per 90 giorni. I luoghi sono approssimativi, in base all'indirizzo IP."},
    l10n::rowOf("secureMyAccount", l10n::shared::secureMyAccount),
    l10n::rowOf("changePassword", l10n::shared::changePassword),
    {"wasntYou", "Wasn't you?", "¿No fuiste tú?", "Ce n'était pas vous ?", "Non eri tu?"},
    {"ifYouDontRecognise", "If you don't recognise something here, change your vault password, then sign out the other devices or remove the one you don't know.", "Si no reconoces algo de aquí, cambia la contraseña de la bóveda y luego cierra la sesión en los otros dispositivos o quita el que no conozcas.", "Si vous ne reconnaissez pas quelque chose ici, changez le mot de passe du coffre, puis déconnectez les autres appareils ou retirez celui que vous ne connaissez pas.", "Se qui non riconosci qualcosa, cambia la password della cassaforte, poi disconnetti gli altri dispositivi o togli quello che non conosci."},
};
// clang-format on

QString actText(const QString &language, const char *key)
{
    static const l10n::TextTable table(activityRows);
    return table.text(l10n::TextTable::language(language), QString::fromLatin1(key));
}

kit::AnyIcon::Source activityGlyph(account::ActivityIcon icon)
{
    using I = account::ActivityIcon;
    switch (icon) {
    case I::warning:
        return char32_t(0xe002); // Material "warning"
    case I::device:
        return kit::QvGlyph::devices;
    case I::signOut:
        return kit::QvGlyph::signout;
    case I::lock:
        return kit::QvGlyph::lock;
    case I::mail:
        return char32_t(0xe158); // "mail"
    case I::shieldOff:
        return char32_t(0xe9d4); // "remove_moderator"
    case I::shieldOn:
        return char32_t(0xe8e8); // "verified_user"
    case I::key:
        return kit::QvGlyph::security;
    case I::account:
        break;
    }
    return kit::QvGlyph::account;
}

class ActivityIconView final : public QWidget {
public:
    ActivityIconView(kit::AnyIcon::Source icon, const RoleColor &colour) : _icon(std::move(icon)), _colour(colour)
    {
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        kit::AnyIcon::paint(painter, _icon, QRectF(rect()), _colour.resolve(this));
    }

private:
    kit::AnyIcon::Source _icon;
    RoleColor _colour;
};

// "Unusual" in the warning colour on a light tint of it.
class UnusualBadge final : public QWidget {
public:
    explicit UnusualBadge(const QString &text) : _text(text)
    {
        setObjectName(QStringLiteral("activity-unusual"));
        const QFont font = Ws::caption.sized(11).font(600);
        setFixedSize(int(PhoneText::measure(_text, font)) + 12, 18);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor warning = Ws::warning.resolve(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Ws::tone(warning, this));
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
        painter.setPen(warning);
        painter.setFont(Ws::caption.sized(11).font(600));
        painter.drawText(rect(), Qt::AlignCenter, _text);
    }

private:
    QString _text;
};

bool phonePlatform(uint8_t platform) { return platform == 1 || platform == 2; }

QString removeTitle(const QString &language) { return actText(language, "removeADevice"); }

QString removeText(const QString &language) { return actText(language, "theDeviceYouRemove"); }

QString othersTitle(const QString &language) { return actText(language, "signOutOtherDevices"); }

QCoro::Task<> removeFlow(QPointer<RecentActivitySection> self, QString language, std::function<void()> ended)
{
    std::vector<wire::AccountDevice> others;
    std::optional<QString> failed;
    try {
        auto task = self->model().otherDevices();
        others = co_await task;
    } catch (const std::exception &error) {
        failed = account::errorText(language, error);
    }
    if (!self) co_return;
    if (failed) {
        auto told = PhoneDialogs::showMessage(self, removeTitle(language), *failed);
        co_await told;
        if (self) ended();
        co_return;
    }
    if (!self) co_return;
    if (others.empty()) {
        auto told = PhoneDialogs::showMessage(self, removeTitle(language), actText(language, "noOtherDeviceIs"),
                                              HapticKind::warning);
        co_await told;
        if (self) ended();
        co_return;
    }
    std::vector<SheetAction> actions;
    for (const auto &device : others) {
        SheetAction action;
        action.label = account::untrustedText(QString::fromStdString(device.name), 60);
        action.value = QString::fromStdString(device.id);
        action.key = QStringLiteral("activity-remove-") + QString::fromStdString(device.id);
        action.icon = kit::AnyIcon::Source(phonePlatform(device.kind) ? char32_t(0xe32c) : char32_t(0xe31e));
        actions.push_back(std::move(action));
    }
    auto choose = PhoneDialogs::chooseAction(self, std::move(actions), removeTitle(language), removeText(language));
    const QVariant chosen = co_await choose;
    if (!self || !chosen.isValid()) co_return;
    const QString id = chosen.toString();
    QString rawName;
    for (const auto &device : others)
        if (QString::fromStdString(device.id) == id) rawName = QString::fromStdString(device.name);
    const QString name = account::untrustedName(rawName, 40);
    const QString question = actText(language, "removeN").arg(name);
    auto confirm = PhoneDialogs::confirmRemove(self, question, removeText(language));
    const bool yes = co_await confirm;
    if (!self || !yes) co_return;
    std::optional<QString> problem;
    try {
        auto task = self->model().remove(id);
        co_await task;
    } catch (const std::exception &error) {
        problem = account::errorText(language, error);
    }
    if (!self) co_return;
    if (problem) {
        auto told = PhoneDialogs::showMessage(self, removeTitle(language), *problem);
        co_await told;
    } else {
        Haptic::success();
        ToastRequest toast;
        toast.text = name + actText(language, "signedOut");
        PhoneToast::show(self, toast);
    }
    if (self) ended();
}

QCoro::Task<> othersFlow(QPointer<RecentActivitySection> self, QString language, std::function<void()> ended)
{
    std::vector<AlertAction> buttons;
    buttons.push_back(AlertAction::closingWith(actText(language, "cancel"), false,
                                               QStringLiteral("activity-sign-out-others-cancel"), true));
    buttons.push_back(AlertAction::closingWith(othersTitle(language), true,
                                               QStringLiteral("activity-sign-out-others-yes"), false, true));
    auto *alert = new AlertBox(othersTitle(language), actText(language, "everyOtherDeviceStops"), std::move(buttons));
    auto ask = PhoneDialogs::openAlert(self, alert);
    const QVariant answer = co_await ask;
    if (!self || !answer.toBool()) co_return;
    // The server signs the others out only on a proof of the vault password, so it is asked here.
    auto typed = PhoneDialogs::askText(self, othersTitle(language), actText(language, "vaultPassword"), {},
                                       othersTitle(language));
    for (auto *text : self->window()->findChildren<TextAlert *>()) text->field()->setEchoMode(QLineEdit::Password);
    const std::optional<QString> password = co_await typed;
    if (!self || !password) co_return;
    std::optional<uint32_t> count;
    QString problem;
    try {
        auto task = self->model().signOutOthers(*password);
        count = co_await task;
    } catch (const std::exception &error) {
        problem = account::errorText(language, error);
    }
    if (!self) co_return;
    if (!count) {
        auto told = PhoneDialogs::showMessage(self, othersTitle(language), problem);
        co_await told;
        if (self) ended();
        co_return;
    }
    ToastRequest toast;
    if (*count == 0) toast.text = actText(language, "noOtherDeviceWas");
    else if (l10n::pluralCategory(language, *count) == l10n::PluralCategory::One)
        toast.text = actText(language, "nDeviceSignedOut").arg(*count);
    else toast.text = actText(language, "nDevicesSignedOut").arg(*count);
    PhoneToast::show(self, toast);
    ended();
}

} // namespace

RecentActivitySection::RecentActivitySection(QString language, std::function<void()> changePassword,
                                             std::function<void()> secureAccount, account::RecentActivity::Ops ops,
                                             QWidget *parent)
    : QWidget(parent), _language(std::move(language)), _changePassword(std::move(changePassword)),
      _secureAccount(std::move(secureAccount)), _model(new account::RecentActivity(std::move(ops), this))
{
    setObjectName(QStringLiteral("recent-activity"));
    const QString &l = _language;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    // Each entry keeps its row as the activity is read again, and the actions below are made once:
    // a row under the finger stays.
    _lines = new kit::RowsModel(this);
    auto *rows = new ModelRows(*_lines, [this](const kit::RowsModel &model, int at) { return row(model, at); });
    // Entries are keyed by their place: the newest is activity-0.
    rows->setPlaced([](QWidget *row, int place) {
        if (row->property("qv-entry").toBool())
            row->setObjectName(QStringLiteral("activity-") + QString::number(place));
    });
    Section::Options first;
    first.header = actText(l, "recentActivity");
    first.footer = actText(l, "signInsDevicesAnd");
    layout->addWidget(new Section({rows}, first));

    const auto action = [](const QString &label, std::function<void()> run, const QString &key, bool danger) {
        ActionRow::Options look;
        look.key = key;
        look.destructive = danger;
        return new ActionRow(label, std::move(run), look);
    };
    std::vector<QWidget *> protect{
        action(actText(l, "secureMyAccount"), _secureAccount, QStringLiteral("activity-secure-account"), false),
        action(actText(l, "changePassword"), _changePassword, QStringLiteral("activity-change-password"), false),
        action(
            othersTitle(l), [this] { signOutOthers(); }, QStringLiteral("activity-sign-out-others"), true),
        action(
            removeTitle(l), [this] { removeDevice(); }, QStringLiteral("activity-remove-device"), true)};
    Section::Options second;
    second.header = actText(l, "wasntYou");
    second.footer = actText(l, "ifYouDontRecognise");
    auto *wasnt = new Section(protect, second);
    wasnt->setObjectName(QStringLiteral("activity-wasnt-you"));
    layout->addWidget(wasnt);
    refresh();
    connect(_model, &account::RecentActivity::changed, this, [this] { refresh(); });
    _model->refresh();
}

RecentActivitySection::~RecentActivitySection() { _model->dispose(); }

void RecentActivitySection::removeDevice()
{
    removeFlow(this, _language, [self = QPointer<RecentActivitySection>(this)] {
        if (self) Q_EMIT self->actionEnded();
    });
}

void RecentActivitySection::signOutOthers()
{
    othersFlow(this, _language, [self = QPointer<RecentActivitySection>(this)] {
        if (self) Q_EMIT self->actionEnded();
    });
}

QWidget *RecentActivitySection::entryRow(const wire::ActivityEntry &entry)
{
    const bool bad = account::ActivityTexts::bad(entry);
    auto *row = new QWidget;
    row->setProperty("qv-entry", true);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 14, 10);
    line->setSpacing(12);
    line->addWidget(
        new ActivityIconView(activityGlyph(account::ActivityTexts::icon(QString::fromStdString(entry.event))),
                             bad ? Ws::warning : Ws::secondary),
        0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(
        new TextBlock(account::ActivityTexts::title(_language, entry), Ws::body, bad ? Ws::warning : Ws::label, 3, 500),
        1);
    if (account::ActivityTexts::unusual(entry))
        head->addWidget(new UnusualBadge(actText(_language, "unusual")), 0, Qt::AlignTop);
    column->addLayout(head);
    column->addWidget(
        new TextBlock(account::ActivityTexts::line(_language, entry), Ws::footnote.sized(13), Ws::secondary, 2));
    const QStringList reasons = account::ActivityTexts::reasons(_language, entry);
    if (!reasons.isEmpty())
        column->addWidget(new TextBlock(reasons.join(QStringLiteral(", ")), Ws::footnote.sized(13), Ws::warning, 2));
    line->addLayout(column, 1);
    return row;
}

void RecentActivitySection::refresh()
{
    const auto &entries = _model->entries();
    std::vector<kit::RowsModel::Row> rows;
    const auto line = [](Line::Kind kind, wire::ActivityEntry entry = {}, bool all = false) {
        return QVariant::fromValue(Line{kind, std::move(entry), all});
    };
    if (!entries && _model->loading()) {
        rows.push_back({QStringLiteral("loading"), line(Line::loading)});
    } else if (!entries && _model->error()) {
        rows.push_back({QStringLiteral("failed"), line(Line::failed)});
    } else if (entries && entries->empty()) {
        rows.push_back({QStringLiteral("empty"), line(Line::empty)});
    } else if (entries) {
        const int shown = _model->showAll() ? int(entries->size()) : std::min<int>(kFolded, int(entries->size()));
        // An entry is known by its time, event and device; the same three again count on.
        QHash<QString, int> seen;
        for (int i = 0; i < shown; ++i) {
            const wire::ActivityEntry &entry = (*entries)[size_t(i)];
            QString id = QString::number(entry.at) + QLatin1Char('\n') + QString::fromStdString(entry.event) +
                QLatin1Char('\n') + QString::fromStdString(entry.device);
            if (const int again = seen[id]++) id += QLatin1Char('\n') + QString::number(again);
            rows.push_back({id, line(Line::entry, entry)});
        }
        if (entries->size() > size_t(kFolded))
            rows.push_back({QStringLiteral("more"), line(Line::more, {}, _model->showAll())});
    }
    _lines->setRows(std::move(rows));
}

QWidget *RecentActivitySection::row(const kit::RowsModel &rows, int at)
{
    const QString &l = _language;
    const Line line = rows.value<Line>(at);
    switch (line.kind) {
    case Line::loading: {
        ActionRow::Options spinning;
        spinning.busy = true;
        return new ActionRow(actText(l, "loadingRecentActivity"), {}, spinning);
    }
    case Line::failed: {
        auto *failed = new QWidget;
        failed->setObjectName(QStringLiteral("activity-failed"));
        auto *row = new QHBoxLayout(failed);
        row->setContentsMargins(16, 8, 8, 8);
        row->addWidget(new TextBlock(actText(l, "recentActivityCouldNot"), Ws::footnote.sized(14), Ws::warning, 3), 1);
        ActionRow::Options again;
        again.key = QStringLiteral("activity-try-again");
        auto *retry = new ActionRow(
            actText(l, "tryAgain"), [this] { _model->refresh(); }, again);
        retry->setMaximumWidth(140);
        row->addWidget(retry);
        return failed;
    }
    case Line::empty: {
        auto *empty = new TextBlock(actText(l, "nothingYetSignIns"), Ws::body, Ws::secondary, 3);
        empty->setObjectName(QStringLiteral("activity-empty"));
        empty->setContentsMargins(16, 10, 16, 10);
        return empty;
    }
    case Line::entry:
        return entryRow(line.activity);
    case Line::more:
        break;
    }
    ActionRow::Options more;
    more.key = QStringLiteral("activity-more");
    return new ActionRow(
        line.all ? actText(l, "showLess") : actText(l, "showAll"), [this] { _model->toggle(); }, more);
}

} // namespace mobile
