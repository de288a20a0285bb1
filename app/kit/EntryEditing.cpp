#include "app/kit/EntryEditing.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/FocusedTextField.h"
#include "app/kit/Inspector.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"

#include "data/DevicePrefs.h"
#include "data/vault/AutoSaver.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace kit {

namespace {

constexpr char32_t toLeftEdge = 0xe5dc; // "first page": an arrow against the left edge

std::chrono::milliseconds g_autoSaveDelay = vault::AutoSaver::kDefaultDelay;

ModalLayer *layerOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *layer = qobject_cast<ModalLayer *>(const_cast<QWidget *>(w))) return layer;
    return nullptr;
}

bool commandHeld(const QKeyEvent &event)
{
    const auto mods = event.modifiers();
    return (mods & Qt::ControlModifier) && !(mods & Qt::ShiftModifier);
}

bool appLocked()
{
    const auto &test = Inspector::lockTest();
    return test && test();
}

// Closes the dialog a button sits in with a value.
void closeDialog(QWidget *inside, const QVariant &value)
{
    if (ModalLayer *layer = layerOf(inside))
        for (const auto &route : ModalHost::of(layer)->routes())
            if (route && route->layer() == layer) {
                route->close(value);
                return;
            }
}

} // namespace

// --- keyboard and front ---

bool textFieldFocused()
{
    QWidget *w = QApplication::focusWidget();
    if (!w) return false;
    if (qobject_cast<QLineEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) ||
        qobject_cast<QAbstractSpinBox *>(w))
        return true;
    auto *combo = qobject_cast<QComboBox *>(w);
    return combo && combo->isEditable();
}

bool inspectorInFront(const QWidget *inspector)
{
    if (!inspector || !inspector->isVisible()) return false;
    QWidget *focus = QApplication::focusWidget();
    if (!focus) return true;
    if (focus->window() != inspector->window()) return false;
    ModalLayer *own = layerOf(inspector);
    if (ModalLayer *focusLayer = layerOf(focus)) return focusLayer == own;
    // The focus lies in no layer: the inspector's own layer must be the topmost.
    const auto hosts = inspector->window()->findChildren<ModalHost *>();
    ModalLayer *top = nullptr;
    for (ModalHost *host : hosts)
        if (ModalRoute *route = host->top(); route && route->active()) top = route->layer();
    return top == own;
}

bool inspectorWouldTake(const Inspector &inspector, const QKeyEvent &event)
{
    if (event.isAutoRepeat() || appLocked()) return false;
    const int key = event.key();
    if (key == Qt::Key_Escape) return bool(inspector.params().onClose) && inspector.inFront();
    if (!commandHeld(event)) return false;
    vault::AutoSaver *saver = inspector.saver();
    if (key == Qt::Key_S) return (saver || inspector.editing()) && inspector.inFront();
    if (key == Qt::Key_Z)
        return saver && !textFieldFocused() && (saver->canUndo() || saver->pending()) && inspector.inFront();
    return false;
}

bool inspectorTakeKey(Inspector &inspector, const QKeyEvent &event)
{
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat() || appLocked()) return false;
    const int key = event.key();
    if (key == Qt::Key_Escape) {
        if (!inspector.params().onClose || !inspector.inFront()) return false;
        const auto close = inspector.params().onClose;
        close();
        return true;
    }
    if (!commandHeld(event)) return false;
    if (vault::AutoSaver *saver = inspector.saver()) {
        if (key == Qt::Key_S) {
            if (!inspector.inFront()) return false;
            saver->flush();
            return true;
        }
        if (key == Qt::Key_Z) {
            if (textFieldFocused() || !inspector.inFront()) return false;
            return saver->undo();
        }
        return false;
    }
    if (key == Qt::Key_S && inspector.editing() && inspector.inFront()) {
        Inspector::setDetailsHidden(false);
        const auto save = inspector.params().onSave;
        save();
        return true;
    }
    return false;
}

// --- CollapsedStrip ---

CollapsedStrip::CollapsedStrip(Inspector *inspector) : QWidget(inspector), _inspector(inspector)
{
    setObjectName(QStringLiteral("inspector-collapsed"));
    const InspectorTexts &t = InspectorTexts::of(inspector);
    _expand = new HeaderIcon(
        toLeftEdge, t.showDetails, [] { Inspector::setDetailsHidden(false); }, this);
    _expand->setObjectName(QStringLiteral("inspector-expand"));
}

bool CollapsedStrip::showsDot() const { return _inspector->params().dirty && !_inspector->saver(); }

void CollapsedStrip::resizeEvent(QResizeEvent *) { _expand->move((width() - 30) / 2 + 1, 11); }

void CollapsedStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), T::paper());
    p.fillRect(QRect(0, 0, 1, height()), T::line());
    const double mid = (width() + 1) / 2.0;
    double y = 52;
    AnyIcon::paint(p, _inspector->params().icon, QRectF(mid - 8, y, 16, 16), _inspector->accent());
    y += 16;
    if (showsDot()) {
        y += 8;
        p.setPen(Qt::NoPen);
        p.setBrush(_inspector->accent());
        p.drawEllipse(QRectF(mid - 3.5, y, 7, 7));
        y += 7;
    }
    y += 10;
    // The title turned a quarter clockwise, reading downwards, cut to the height left.
    const QFont font = T::font(12);
    const QFontMetricsF metrics(font);
    const double room = height() - y - 8;
    if (room <= 0) return;
    const QString text = metrics.elidedText(_inspector->params().title, Qt::ElideRight, room);
    p.save();
    p.translate(mid - metrics.height() / 2, y);
    p.rotate(90);
    p.setFont(font);
    p.setPen(T::textMuted());
    p.drawText(QRectF(0, -metrics.height(), room, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    p.restore();
}

// --- the unsaved-changes question ---

QCoro::Task<UnsavedChoice> askUnsaved(QWidget *context, QString name)
{
    const InspectorTexts &t = InspectorTexts::of(context);
    auto *discard = new FlatButton(t.dontSave, nullptr);
    discard->setObjectName(QStringLiteral("unsaved-discard"));
    auto *cancel = new FlatButton(t.cancel, nullptr);
    cancel->setObjectName(QStringLiteral("unsaved-cancel"));
    auto *save = new PrimaryButton(t.save, nullptr);
    save->setObjectName(QStringLiteral("unsaved-save"));
    discard->setOnPressed([discard] { closeDialog(discard, int(UnsavedChoice::discard)); });
    cancel->setOnPressed([cancel] { closeDialog(cancel, int(UnsavedChoice::cancel)); });
    save->setOnPressed([save] { closeDialog(save, int(UnsavedChoice::save)); });
    auto *gap = new QWidget;
    gap->setFixedWidth(24 - 2 * 4); // the card's row puts 4 on each side of it
    std::vector<QWidget *> buttons{discard, gap, cancel, save};
    QString title = t.unsavedTitle;
    title.replace(QStringLiteral("{name}"), name);
    auto *card = new DialogCard(title, dialogMessage(t.unsavedText, 380), buttons);
    card->setObjectName(QStringLiteral("unsaved-dialog"));
    ModalOptions options;
    auto dialog = openDialog(context, card, options);
    const auto answer = co_await std::move(dialog);
    if (!answer) co_return UnsavedChoice::cancel;
    const int value = answer->toInt();
    co_return value == int(UnsavedChoice::save) ? UnsavedChoice::save
        : value == int(UnsavedChoice::discard)  ? UnsavedChoice::discard
                                                : UnsavedChoice::cancel;
}

QCoro::Task<bool> mayLeaveEdit(QWidget *context, bool changed, QString name, std::function<bool()> save)
{
    if (!changed) co_return true;
    const UnsavedChoice choice = co_await askUnsaved(context, name);
    switch (choice) {
    case UnsavedChoice::save:
        co_return save ? save() : false;
    case UnsavedChoice::discard:
        co_return true;
    case UnsavedChoice::cancel:
        break;
    }
    co_return false;
}

QCoro::Task<bool> followSelection(const void *selected, std::optional<FollowedEdit> current,
                                  std::function<QCoro::Task<bool>()> mayLeave, std::function<void()> open)
{
    if (!current || current->isNew || current->stored == selected) co_return true;
    const bool leave = co_await mayLeave();
    if (!leave) co_return false;
    open();
    co_return true;
}

std::map<QString, std::any> &parkedEditors()
{
    static std::map<QString, std::any> parked;
    return parked;
}

EntryEditBase::~EntryEditBase() = default;

void OpenRequests::request(std::any item)
{
    _value = std::move(item);
    Q_EMIT changed();
}

// --- EntryEditing ---

EntryEditing::EntryEditing(QWidget *page, Page members) : _page(page), _members(std::move(members)) { }

EntryEditing::~EntryEditing()
{
    // A page that did not close down itself still keeps what was typed.
    stopOpenRequests();
    if (!_entryGone) parkEntry();
    disposeEntry();
    *_alive = false;
}

void EntryEditing::setAutoSaveDelay(std::chrono::milliseconds delay) { g_autoSaveDelay = delay; }

void EntryEditing::setEntryEdit(EntryEditPtr edit)
{
    if (edit == _entryEdit) return;
    dropSaver(_entryEdit.get());
    _entryEdit = std::move(edit);
}

void EntryEditing::rebuildWith(EntryEditPtr edit)
{
    setEntryEdit(std::move(edit));
    if (mounted() && _members.rebuild) _members.rebuild();
}

void EntryEditing::listenForOpenRequests(OpenRequests *requests, std::function<EntryEditPtr(const std::any &)> makeEdit)
{
    stopOpenRequests();
    if (!requests) return;
    _openRequests = requests;
    const auto alive = _alive;
    auto listener = [this, alive, requests = QPointer<OpenRequests>(requests), makeEdit] {
        if (!*alive || !requests || !requests->has() || !mounted()) return;
        EntryEditPtr edit = makeEdit(requests->value());
        if (!edit) return; // another page's kind
        requests->clear();
        openEntry([edit] { return edit; });
    };
    _openListener = QObject::connect(requests, &OpenRequests::changed, _page, listener);
    QTimer::singleShot(0, _page, listener);
}

void EntryEditing::stopOpenRequests()
{
    if (_openRequests && _openListener) QObject::disconnect(_openListener);
    _openListener = {};
}

void EntryEditing::settle()
{
    if (_entryEdit && _entryEdit->autoSaver) _entryEdit->autoSaver->flush();
}

void EntryEditing::dropSaver(EntryEditBase *edit)
{
    if (!edit || !edit->autoSaver) return;
    vault::AutoSaver *saver = edit->autoSaver;
    edit->autoSaver = nullptr;
    saver->dispose();
    saver->deleteLater();
}

void EntryEditing::parkEntry()
{
    _entryGone = true;
    settle();
    if (_entryEdit && _entryEdit->changed()) parkedEditors()[_members.key] = _entryEdit;
    dropSaver(_entryEdit.get());
}

void EntryEditing::disposeEntry()
{
    _entryGone = true;
    settle();
    dropSaver(_entryEdit.get());
}

void EntryEditing::restoreEntry(const std::function<bool(const void *stored)> &stillExists)
{
    auto parked = parkedEditors().find(_members.key);
    if (parked == parkedEditors().end()) return;
    const std::any held = std::move(parked->second);
    parkedEditors().erase(parked);
    const auto *edit = std::any_cast<EntryEditPtr>(&held);
    if (!edit || !*edit) return;
    if ((*edit)->isNew() || (stillExists && stillExists((*edit)->stored()))) setEntryEdit(*edit);
}

QCoro::Task<bool> EntryEditing::openEntry(std::function<EntryEditPtr()> make)
{
    const auto alive = _alive;
    const bool ok = co_await mayLeaveEntry();
    if (!*alive || !ok || !mounted()) co_return false;
    rebuildWith(make());
    co_return true;
}

QCoro::Task<bool> EntryEditing::mayLeaveEntry()
{
    if (!_entryEdit) co_return true;
    settle();
    const EntryEditPtr edit = _entryEdit;
    const QString name = _members.entryName ? _members.entryName(*edit) : QString();
    const auto alive = _alive;
    // Operands of co_await are kept in named locals: GCC 12 destroys some temporaries there twice.
    std::function<bool()> save = [this, alive, edit] {
        // The page may have gone, or moved to another editor, while the question was open.
        return *alive && _entryEdit == edit && saveEntry();
    };
    auto question = mayLeaveEdit(_page, edit->changed(), name, std::move(save));
    const bool ok = co_await std::move(question);
    co_return ok;
}

bool EntryEditing::saveEntry()
{
    if (!_entryEdit) return true;
    EntryEditBase &edit = *_entryEdit;
    if (_members.entryValid && !_members.entryValid(edit)) {
        if (mounted()) {
            edit.errorsShown = true;
            if (_members.rebuild) _members.rebuild();
        }
        return false;
    }
    edit.save();
    if (mounted() && _members.rebuild) _members.rebuild();
    return true;
}

vault::AutoSaver *EntryEditing::entryAutoSave(EntryEditBase *edit)
{
    if (!edit || !appdata::DevicePrefs::shared().autoSave || edit->isNew()) return nullptr;
    if (edit->autoSaver) return edit->autoSaver;
    const auto alive = _alive;
    auto *saver = new vault::AutoSaver([edit] { return edit->copyValue(); }, [edit] { return edit->printValue(); },
                                       [this, alive, edit](const std::any &value) {
                                           edit->putBack(value);
                                           if (!*alive) return;
                                           if (_members.entryRestored) _members.entryRestored();
                                           if (mounted() && _members.rebuild) _members.rebuild();
                                       },
                                       [this, alive, edit] {
                                           // An editor that was replaced never saves.
                                           return *alive && _entryEdit.get() == edit && saveEntry();
                                       },
                                       [] { return focusedTextField(); }, _page);
    saver->setDelay(g_autoSaveDelay);
    saver->start();
    watchFocus(saver);
    edit->autoSaver = saver;
    return saver;
}

void EntryEditing::cancelEntry() { rebuildWith(nullptr); }

QCoro::Task<void> EntryEditing::closeEntry()
{
    const auto alive = _alive;
    const bool ok = co_await mayLeaveEntry();
    if (*alive && ok && mounted()) rebuildWith(nullptr);
}

void EntryEditing::tapUnderRows()
{
    if (_entryEdit && !_entryEdit->changed()) rebuildWith(nullptr);
}

bool EntryEditing::isEditing(const void *item) const { return _entryEdit && _entryEdit->stored() == item; }

QCoro::Task<bool> EntryEditing::followEntry(const void *selected, std::function<EntryEditPtr()> make)
{
    std::optional<FollowedEdit> current;
    if (_entryEdit) current = FollowedEdit{_entryEdit->isNew(), _entryEdit->stored()};
    const auto alive = _alive;
    std::function<QCoro::Task<bool>()> mayLeave = [this] { return mayLeaveEntry(); };
    std::function<void()> open = [this, alive, make] {
        if (*alive && mounted()) rebuildWith(make());
    };
    auto follow = followSelection(selected, current, std::move(mayLeave), std::move(open));
    const bool ok = co_await std::move(follow);
    co_return ok;
}

} // namespace kit
