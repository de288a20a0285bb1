#include "mobile/account/PhoneTidyView.h"

#include "l10n/TextTable.h"

#include "app/kit/Field.h"
#include "app/kit/ModalHost.h"
#include "data/account/AccountErrors.h"
#include "data/account/DeviceVaults.h"
#include "data/enrolment/EnrolErrors.h"
#include "l10n/Plural.h"
#include "l10n/gen/Shared.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneText.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace mobile {

namespace {

constexpr l10n::TextRow tidyRows[] = {
    l10n::rowOf("title", l10n::shared::otherVaults),
    {"text", "Merge the ones you need into this vault and delete the others.",
     "Combina las que necesites con esta bóveda y borra las demás.",
     "Fusionnez ceux dont vous avez besoin dans ce coffre et supprimez les autres.",
     "Unisci a questa cassaforte quelle che ti servono ed elimina le altre."},
    {"open", "Open", "Abrir", "Ouvrir", "Apri"},
    {"remove", "Delete", "Borrar", "Supprimer", "Elimina"},
    {"removeAll", "Delete all", "Borrar todas", "Tout supprimer", "Elimina tutte"},
    {"later", "Later", "Más tarde", "Plus tard", "Più tardi"},
    {"removeOne", "Delete this vault?", "¿Borrar esta bóveda?", "Supprimer ce coffre ?",
     "Eliminare questa cassaforte?"},
    {"removeAllText", "They are deleted from this device, with any changes not sent.",
     "Se borran de este dispositivo, con los cambios no enviados.",
     "Ils sont supprimés de cet appareil, avec les modifications non envoyées.",
     "Vengono eliminate da questo dispositivo, con le modifiche non inviate."},
    {"passwordText", "Type the password of this vault. Its entries go into the vault in use.",
     "Escribe la contraseña de esta bóveda. Sus entradas pasan a la bóveda en uso.",
     "Saisissez le mot de passe de ce coffre. Ses entrées vont dans le coffre utilisé.",
     "Digita la password di questa cassaforte. Le sue voci vanno nella cassaforte in uso."},
    l10n::rowOf("passwordHint", l10n::shared::vaultPassword),
    {"merge", "Merge into this vault", "Combinar con esta bóveda", "Fusionner dans ce coffre",
     "Unisci a questa cassaforte"},
    l10n::rowOf("wrongPassword", l10n::shared::wrongPassword),
    {"didNotWork", "It did not work. Nothing changed.", "No funcionó. No cambió nada.",
     "Cela n'a pas marché. Rien n'a changé.", "Non ha funzionato. Non è cambiato nulla."},
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    {"removeMany.one", "Delete 1 vault?", "¿Borrar 1 bóveda?", "Supprimer %1 coffre ?", "Eliminare 1 cassaforte?"},
    {"removeMany.other", "Delete %1 vaults?", "¿Borrar %1 bóvedas?", "Supprimer %1 coffres ?",
     "Eliminare %1 casseforti?"},
    {"notDeleted.one", "1 vault was not deleted.", "1 bóveda no se borró.", "%1 coffre n'a pas été supprimé.",
     "1 cassaforte non è stata eliminata."},
    {"notDeleted.other", "%1 vaults were not deleted.", "%1 bóvedas no se borraron.",
     "%1 coffres n'ont pas été supprimés.", "%1 casseforti non sono state eliminate."},
    {"notDeletedText.one", "It is still listed here. The others were deleted.",
     "Sigue en la lista. Las demás se borraron.", "Il est toujours dans la liste. Les autres ont été supprimés.",
     "È ancora nell'elenco. Le altre sono state eliminate."},
    {"notDeletedText.other", "They are still listed here. The others were deleted.",
     "Siguen en la lista. Las demás se borraron.", "Ils sont toujours dans la liste. Les autres ont été supprimés.",
     "Sono ancora nell'elenco. Le altre sono state eliminate."},
    {"merged.one", "1 entry merged into this vault.", "1 entrada combinada con esta bóveda.",
     "%1 entrée fusionnée dans ce coffre.", "1 voce unita a questa cassaforte."},
    {"merged.other", "%1 entries merged into this vault.", "%1 entradas combinadas con esta bóveda.",
     "%1 entrées fusionnées dans ce coffre.", "%1 voci unite a questa cassaforte."},
};

const l10n::TextTable &tidyTexts()
{
    static const l10n::TextTable table(tidyRows);
    return table;
}

QString tidyPlural(const QString &language, qint64 n, const QString &one, const QString &other)
{
    const QString &text = l10n::pluralCategory(language, n) == l10n::PluralCategory::One ? one : other;
    return text.contains(QLatin1String("%1")) ? text.arg(n) : text;
}

// A text that acts, in a role colour: the cards' "Open" and "Delete", the list's "Delete all".
class TidyLink final : public PhonePress {
public:
    TidyLink(const QString &text, const RoleColor &colour, int weight, const QString &key)
        : PhonePress(key), _colour(colour), _weight(weight)
    {
        setText(text);
        setHighlight(false);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return {int(PhoneText::measure(text(), Ws::body.font(_weight))) + 16, 36}; }

protected:
    void paintContent(QPainter &painter) override
    {
        QColor colour = isEnabled() ? _colour.resolve(this) : Ws::tertiary.resolve(this);
        if (isDown()) colour.setAlphaF(0.5);
        painter.setPen(colour);
        painter.setFont(Ws::body.font(_weight));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    RoleColor _colour;
    int _weight;
};

// A card of one copy: the cell colour, corners of 12.
class TidyCard final : public QWidget {
public:
    explicit TidyCard(const QString &key)
    {
        setObjectName(key);
        setAttribute(Qt::WA_StyledBackground, false);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        Ws::paintSurface(painter, QRectF(rect()), Ws::surface(Ws::cell.resolve(this), 12));
    }
};

// A padlock of 20, in the label colour, for a copy of no account; a person in a circle else.
class TidyIcon final : public QWidget {
public:
    explicit TidyIcon(bool ofAccount) : _ofAccount(ofAccount) { setFixedSize(22, 22); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(Ws::label.resolve(this), 1.6);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        if (_ofAccount) {
            painter.drawEllipse(QRectF(2, 2, 18, 18));
            painter.drawEllipse(QRectF(8, 6, 6, 6));
            QPainterPath shoulders;
            shoulders.moveTo(5.5, 17.5);
            shoulders.cubicTo(7, 13.5, 15, 13.5, 16.5, 17.5);
            painter.drawPath(shoulders);
            return;
        }
        painter.drawRoundedRect(QRectF(4, 9.5, 14, 10), 2, 2);
        QPainterPath shackle;
        shackle.moveTo(7, 9.5);
        shackle.lineTo(7, 7);
        shackle.arcTo(QRectF(7, 2.5, 8, 9), 180, -180);
        shackle.lineTo(15, 9.5);
        painter.drawPath(shackle);
    }

private:
    bool _ofAccount;
};

struct TidyTexts {
    QString title, text, open, remove, removeAll, later, removeOne, removeOneText, removeAllText, passwordText,
        passwordHint, merge, wrongPassword, didNotWork, back;
    QString removeMany(qint64 n) const;
    QString notDeleted(qint64 n) const;
    QString notDeletedText(qint64 n) const;
    QString merged(qint64 n) const;
    QString language;
};

TidyTexts tidyTextsIn(const QString &language)
{
    TidyTexts t;
    t.language = language;
    const auto tx = [&language](const char *key) { return tidyTexts().text(language, QString::fromLatin1(key)); };
    t.title = tx("title");
    t.text = tx("text");
    t.open = tx("open");
    t.remove = tx("remove");
    t.removeAll = tx("removeAll");
    t.later = tx("later");
    t.removeOne = tx("removeOne");
    t.removeOneText = account::DeviceVaults::deleteText(language);
    t.removeAllText = tx("removeAllText");
    t.passwordText = tx("passwordText");
    t.passwordHint = tx("passwordHint");
    t.merge = tx("merge");
    t.wrongPassword = tx("wrongPassword");
    t.didNotWork = tx("didNotWork");
    t.back = tx("back");
    return t;
}

QString TidyTexts::removeMany(qint64 n) const
{
    return tidyPlural(language, n, tidyTexts().text(language, QStringLiteral("removeMany.one")),
                      tidyTexts().text(language, QStringLiteral("removeMany.other")));
}

QString TidyTexts::notDeleted(qint64 n) const
{
    return tidyPlural(language, n, tidyTexts().text(language, QStringLiteral("notDeleted.one")),
                      tidyTexts().text(language, QStringLiteral("notDeleted.other")));
}

QString TidyTexts::notDeletedText(qint64 n) const
{
    return tidyPlural(language, n, tidyTexts().text(language, QStringLiteral("notDeletedText.one")),
                      tidyTexts().text(language, QStringLiteral("notDeletedText.other")));
}

QString TidyTexts::merged(qint64 n) const
{
    return tidyPlural(language, n, tidyTexts().text(language, QStringLiteral("merged.one")),
                      tidyTexts().text(language, QStringLiteral("merged.other")));
}

QCoro::Task<> tidyLoad(QPointer<PhoneTidyView> self, std::function<void(std::vector<wire::AsideVaultInfo>)> show)
{
    std::vector<wire::AsideVaultInfo> copies;
    try {
        auto task = account::DeviceVaults::listLeftVaults();
        copies = co_await task;
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Vaults left aside not listed: ") + QString::fromUtf8(error.what());
    }
    if (self) show(std::move(copies));
}

} // namespace

PhoneTidyView::PhoneTidyView(QString language, std::function<void()> done, QWidget *parent)
    : QWidget(parent), _language(std::move(language)), _done(std::move(done))
{
    setObjectName(QStringLiteral("tidy-page"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    // After the opener has given the done action: a list found empty closes the page.
    QTimer::singleShot(0, this, [this] { load(); });
}

const std::vector<wire::AsideVaultInfo> &PhoneTidyView::copies() const
{
    static const std::vector<wire::AsideVaultInfo> none;
    return _copies ? *_copies : none;
}

const wire::AsideVaultInfo *PhoneTidyView::selectedCopy() const
{
    if (!_selected || !_copies) return nullptr;
    for (const auto &copy : *_copies)
        if (QString::fromStdString(copy.id) == *_selected) return &copy;
    return nullptr;
}

void PhoneTidyView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Ws::page.resolve(this));
}

void PhoneTidyView::load()
{
    tidyLoad(this, [self = QPointer<PhoneTidyView>(this)](std::vector<wire::AsideVaultInfo> copies) {
        if (!self) return;
        const bool empty = copies.empty();
        self->_copies = std::move(copies);
        if (!self->selectedCopy()) self->_selected.reset();
        self->rebuild();
        Q_EMIT self->settled();
        if (empty && self->_done) self->_done();
    });
}

void PhoneTidyView::back()
{
    if (_busy) return;
    if (_selected) {
        _selected.reset();
        _error.reset();
        rebuild();
        return;
    }
    if (_done) _done();
}

void PhoneTidyView::rebuild()
{
    QWidget *next = _selected && selectedCopy() ? passwordView() : listView();
    QWidget *old = _shown;
    _shown = next;
    _layout->addWidget(next);
    next->show();
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

QWidget *PhoneTidyView::stepFrame(const QString &key, const QString &title, const QString &text, QWidget *body,
                                  std::vector<QWidget *> bottom)
{
    const TidyTexts t = tidyTextsIn(_language);
    auto *page = new QWidget;
    page->setObjectName(key);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(20, 12, 20, 20);
    outer->setSpacing(0);
    auto *backLink = new TidyLink(t.back, Ws::accent, 400, QStringLiteral("tidy-back"));
    backLink->setEnabled(!_busy);
    connect(backLink, &QAbstractButton::clicked, this, [this] { back(); });
    outer->addWidget(backLink, 0, Qt::AlignLeft);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    column->addWidget(new TextBlock(title, Ws::title.sized(24), Ws::label, 3, 700));
    column->addSpacing(8);
    column->addWidget(new TextBlock(text, Ws::body.sized(15), Ws::secondary, 6));
    column->addSpacing(22);
    column->addWidget(body);
    column->addStretch(1);
    scroll->setWidget(inner);
    outer->addWidget(scroll, 1);
    for (QWidget *item : bottom) {
        outer->addSpacing(10);
        outer->addWidget(item);
    }
    return page;
}

QWidget *PhoneTidyView::card(const wire::AsideVaultInfo &copy)
{
    const TidyTexts t = tidyTextsIn(_language);
    const QString name = QString::fromStdString(copy.id);
    auto *box = new TidyCard(QStringLiteral("tidy-vault-") + name);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 10, 6);
    column->setSpacing(4);
    auto *first = new QHBoxLayout;
    first->setSpacing(10);
    first->addWidget(new TidyIcon(copy.account.has_value()), 0, Qt::AlignTop);
    first->addWidget(new TextBlock(account::DeviceVaults::title(_language, copy), Ws::body, Ws::label, 1, 600), 1);
    column->addLayout(first);
    auto *details = new TextBlock(account::DeviceVaults::details(_language, copy), Ws::footnote.sized(14),
                                  copy.unreadable ? Ws::danger : Ws::secondary, 2);
    details->setObjectName(QStringLiteral("tidy-details-") + name);
    column->addWidget(details);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    if (!copy.unreadable) {
        auto *openLink = new TidyLink(t.open, Ws::accent, 600, QStringLiteral("tidy-open-") + name);
        openLink->setEnabled(!_busy);
        connect(openLink, &QAbstractButton::clicked, this, [this, name] { open(name); });
        actions->addWidget(openLink);
    }
    auto *deleteLink = new TidyLink(t.remove, Ws::danger, 400, QStringLiteral("tidy-delete-") + name);
    deleteLink->setEnabled(!_busy);
    connect(deleteLink, &QAbstractButton::clicked, this, [this, name] { remove(name); });
    actions->addWidget(deleteLink);
    column->addLayout(actions);
    return box;
}

QWidget *PhoneTidyView::listView()
{
    const TidyTexts t = tidyTextsIn(_language);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (!_copies) {
        ActionRow::Options spinning;
        spinning.busy = true;
        spinning.centered = true;
        column->addWidget(new ActionRow(QString(), {}, spinning));
    } else {
        for (const auto &copy : *_copies) column->addWidget(card(copy));
    }
    std::vector<QWidget *> bottom;
    if (_copies && !_copies->empty()) {
        auto *all = new TidyLink(t.removeAll, Ws::danger, 400, QStringLiteral("tidy-delete-all"));
        all->setEnabled(!_busy);
        connect(all, &QAbstractButton::clicked, this, [this] { removeAll(); });
        bottom.push_back(all);
    }
    PhoneButton::Options laterLook;
    laterLook.kind = PhoneButtonKind::tinted;
    laterLook.key = QStringLiteral("tidy-later");
    std::function<void()> onLater;
    if (!_busy) onLater = [this] { later(); };
    bottom.push_back(new PhoneButton(t.later, onLater, laterLook));
    return stepFrame(QStringLiteral("tidy-list"), t.title, t.text, body, bottom);
}

QWidget *PhoneTidyView::passwordView()
{
    const TidyTexts t = tidyTextsIn(_language);
    const wire::AsideVaultInfo &copy = *selectedCopy();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *details = new TextBlock(account::DeviceVaults::details(_language, copy), Ws::footnote.sized(14),
                                  Ws::secondary, 2);
    details->setObjectName(QStringLiteral("tidy-details"));
    column->addWidget(details);
    column->addSpacing(14);
    kit::Field::Options fieldLook;
    fieldLook.hint = t.passwordHint;
    fieldLook.value = _password;
    fieldLook.secret = true;
    fieldLook.autofocus = true;
    fieldLook.error = _error.value_or(QString());
    auto *field = new kit::Field(fieldLook);
    field->setObjectName(QStringLiteral("tidy-password"));
    field->setEnabled(!_busy);
    connect(field, &kit::Field::changed, this, [this, field](const QString &text) {
        _password = text;
        if (_error) {
            _error.reset();
            field->setError(QString());
            if (auto *note = findChild<TextBlock *>(QStringLiteral("tidy-error"))) note->hide();
        }
    });
    connect(field, &kit::Field::submitted, this, [this] { submit(); });
    column->addWidget(field);
    if (_error) {
        column->addSpacing(6);
        auto *note = new TextBlock(*_error, Ws::footnote.sized(13), Ws::danger, 3);
        note->setObjectName(QStringLiteral("tidy-error"));
        column->addWidget(note);
    }
    column->addSpacing(18);
    PhoneButton::Options mergeLook;
    mergeLook.busy = _busy;
    mergeLook.key = QStringLiteral("tidy-merge");
    column->addWidget(new PhoneButton(
        t.merge, [this] { submit(); }, mergeLook));
    auto *page = stepFrame(QStringLiteral("tidy-password-page"), account::DeviceVaults::title(_language, copy),
                           t.passwordText, body, {});
    QTimer::singleShot(0, field, [field] { field->setFocus(); });
    return page;
}

void PhoneTidyView::open(const QString &asideName)
{
    if (_busy) return;
    Haptic::select();
    _selected = asideName;
    _password.clear();
    _error.reset();
    rebuild();
}

void PhoneTidyView::later()
{
    Haptic::select();
    account::DeviceVaults::tidyOffered() = true;
    if (_done) _done();
}

namespace {

QCoro::Task<> tidyRemoveOne(QPointer<PhoneTidyView> self, QString language, QString asideName,
                            std::function<void()> reload)
{
    const TidyTexts t = tidyTextsIn(language);
    std::vector<SheetAction> actions(1);
    actions[0].label = t.remove;
    actions[0].value = true;
    actions[0].danger = true;
    actions[0].key = QStringLiteral("tidy-delete-confirm");
    auto ask = PhoneDialogs::chooseAction(self, std::move(actions), t.removeOne, t.removeOneText);
    const QVariant chosen = co_await ask;
    if (!self || !chosen.toBool()) co_return;
    std::optional<QString> problem;
    try {
        auto task = account::DeviceVaults::deleteLeftVault(asideName);
        co_await task;
    } catch (const std::exception &error) {
        problem = account::errorText(language, error);
    }
    if (!self) co_return;
    if (problem) {
        auto told = PhoneDialogs::showMessage(self, t.removeOne, *problem);
        co_await told;
        if (!self) co_return;
    }
    reload();
}

QCoro::Task<> tidyRemoveAll(QPointer<PhoneTidyView> self, QString language, std::vector<wire::AsideVaultInfo> copies,
                            std::function<void(bool)> busy, std::function<void()> reload)
{
    const TidyTexts t = tidyTextsIn(language);
    std::vector<SheetAction> actions(1);
    actions[0].label = t.removeAll;
    actions[0].value = true;
    actions[0].danger = true;
    actions[0].key = QStringLiteral("tidy-delete-all-confirm");
    const QString title = t.removeMany(qint64(copies.size()));
    auto ask = PhoneDialogs::chooseAction(self, std::move(actions), title, t.removeAllText);
    const QVariant chosen = co_await ask;
    if (!self || !chosen.toBool()) co_return;
    busy(true);
    auto task = account::DeviceVaults::deleteAllLeftVaults(std::move(copies));
    const int failures = co_await task;
    if (!self) co_return;
    busy(false);
    // Some may have gone: the person is told how many stayed, never that nothing changed.
    if (failures > 0) {
        auto told = PhoneDialogs::showMessage(self, t.notDeleted(failures), t.notDeletedText(failures));
        co_await told;
        if (!self) co_return;
    }
    reload();
}

QCoro::Task<> tidyMerge(QPointer<PhoneTidyView> self, QString language, QString asideName, QString password,
                        std::function<void(std::optional<uint64_t>, QString)> done)
{
    // One turn of the loop first, so that the busy look is drawn before the work starts.
    QTimer turn;
    turn.setSingleShot(true);
    turn.start(0);
    co_await qCoro(&turn, &QTimer::timeout);
    if (!self) co_return;
    std::optional<uint64_t> merged;
    QString problem;
    try {
        auto task = account::DeviceVaults::mergeLeftVault(asideName, password);
        merged = co_await task;
    } catch (const std::exception &error) {
        const TidyTexts t = tidyTextsIn(language);
        const core::Failure line = core::Failure::of(error);
        if (enrolment::refusalCode(line) == QStringLiteral("wrong_login")) problem = t.wrongPassword;
        else if (const auto keyText = enrolment::secretKeyErrorText(language, line)) problem = *keyText;
        else problem = t.didNotWork;
    }
    if (self) done(merged, problem);
}

} // namespace

void PhoneTidyView::remove(const QString &asideName)
{
    if (_busy) return;
    tidyRemoveOne(this, _language, asideName, [self = QPointer<PhoneTidyView>(this)] {
        if (self) self->load();
    });
}

void PhoneTidyView::removeAll()
{
    if (_busy || !_copies || _copies->empty()) return;
    const QPointer<PhoneTidyView> self(this);
    tidyRemoveAll(
        this, _language, *_copies,
        [self](bool busy) {
            if (!self) return;
            self->_busy = busy;
            self->rebuild();
        },
        [self] {
            if (self) self->load();
        });
}

void PhoneTidyView::submit()
{
    if (_busy || !selectedCopy()) return;
    _busy = true;
    _error.reset();
    rebuild();
    tidyMerge(this, _language, *_selected, _password,
              [self = QPointer<PhoneTidyView>(this)](std::optional<uint64_t> merged, QString problem) {
                  if (!self) return;
                  self->_busy = false;
                  if (merged) {
                      Haptic::success();
                      ToastRequest toast;
                      toast.text = tidyTextsIn(self->_language).merged(qint64(std::min<uint64_t>(*merged, INT64_MAX)));
                      PhoneToast::show(self, toast);
                      self->_selected.reset();
                      self->_password.clear();
                      self->rebuild();
                      self->load();
                      return;
                  }
                  Haptic::error();
                  self->_error = problem;
                  self->rebuild();
                  Q_EMIT self->settled();
              });
}

QCoro::Task<void> openPhoneTidy(QWidget *context, QString language)
{
    if (!context) co_return;
    auto *view = new PhoneTidyView(language, {});
    QPointer<PhoneTidyView> page(view);
    if (PhoneNavigator *navigator = PhoneNavigator::of(context)) {
        QPointer<PhoneNavigator> nav(navigator);
        view->setDone([nav, page] {
            if (!nav || !page) return;
            if (nav->currentWidget() == page) {
                nav->pop();
                return;
            }
            nav->removeWidget(page);
            page->deleteLater();
        });
        navigator->push(view);
        co_await qCoro(view, &QObject::destroyed);
        co_return;
    }
    // Over the window: a card on a desktop, the whole window on a phone-sized one.
    const QSize window = context->window()->size();
    if (window.width() >= 600) view->setFixedSize(420, std::min(600, window.height() - 120));
    else view->setFixedSize(window);
    kit::ModalOptions options;
    options.dismissible = false;
    options.onEscape = [page] {
        if (page) page->back();
    };
    QPointer<kit::ModalRoute> route = kit::pushModal(context, view, options);
    if (!route) co_return;
    view->setDone([route] {
        if (route) route->dismiss();
    });
    auto result = kit::ModalRoute::result(route);
    co_await result;
}

} // namespace mobile
