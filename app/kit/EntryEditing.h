#pragma once

#include "data/vault/AutoSaver.h"
#include "data/vault/Draft.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <any>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QKeyEvent;

namespace kit {

class Inspector;

// --- the inspector's keyboard, its "in front" test and its collapsed strip ---

// Whether keys are meant for this inspector: it is shown, and the keyboard focus is nowhere, or
// in its window and in its own layer (the page, or the dialog that holds it), or outside any
// layer while the inspector's layer is the topmost one.
bool inspectorInFront(const QWidget *inspector);
// Whether the inspector takes the key (Escape, Ctrl+S, Ctrl+Z) as things stand; runs nothing.
bool inspectorWouldTake(const Inspector &inspector, const QKeyEvent &event);
// The inspector's keyboard handler, seeing every key before the focused control: Escape closes,
// Ctrl+S saves (or writes the pending auto-save), Ctrl+Z undoes the last auto-save unless a text
// field has the focus. Nothing while the app is locked. True when it took the key.
bool inspectorTakeKey(Inspector &inspector, const QKeyEvent &event);

// The 44 px strip an inspector shows while the details are hidden: "Show details", the item's
// icon, the unsaved dot and the title read downwards.
class CollapsedStrip final : public QWidget {
    Q_OBJECT

public:
    explicit CollapsedStrip(Inspector *inspector);
    QWidget *expandButton() const { return _expand; }
    // The unsaved dot shows: the inspector is dirty and has no auto-saver.
    bool showsDot() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Inspector *_inspector;
    QWidget *_expand;
};

// --- the shared rules of editing one item beside a list ---

// The answer to the unsaved-changes question.
enum class UnsavedChoice { save, discard, cancel };

// The unsaved-changes question ("unsaved-dialog"): Don't save, Cancel, Save. Dismissed without a
// choice answers cancel.
QCoro::Task<UnsavedChoice> askUnsaved(QWidget *context, QString name);
// Whether the current editor may be left: unchanged, at once; changed, after the question. Save
// answers the save's result (an invalid item keeps the editor), Don't save true, Cancel false.
QCoro::Task<bool> mayLeaveEdit(QWidget *context, bool changed, QString name, std::function<bool()> save);

// The open editor as the selection sees it.
struct FollowedEdit {
    bool isNew = false;
    const void *stored = nullptr; // the stored item, by identity
};
// Moves the editor along with the list selection: only when an editor is open, its item is not
// new and the selected item is another one, it asks mayLeave and then opens the selected item
// (false when the user stays). In every other case it changes nothing and answers true.
QCoro::Task<bool> followSelection(const void *selected, std::optional<FollowedEdit> current,
                                  std::function<QCoro::Task<bool>()> mayLeave, std::function<void()> open);

// Editors with unsaved changes kept while their page is away, by page key ("hosts", "keys",
// "snippets", "tunnels"): one per key, held as a shared pointer of the page's editor type, kept in
// memory for the run only.
std::map<QString, std::any> &parkedEditors();

// Whether a text field has the keyboard focus (Ctrl+Z is then the field's own undo).
bool textFieldFocused();

// One editor of EntryEditing, whatever the item's type.
class EntryEditBase {
public:
    virtual ~EntryEditBase();
    virtual bool changed() const = 0;
    virtual bool isNew() const = 0;
    virtual const void *stored() const = 0;
    // Copies the working copy onto the stored item (adding a new one) and settles the draft.
    virtual void save() = 0;
    virtual std::any copyValue() const = 0;
    virtual QString printValue() const = 0;
    virtual void putBack(const std::any &value) = 0;

    bool errorsShown = false;
    // The page's auto-saver for this editor while the inspector shows it.
    QPointer<vault::AutoSaver> autoSaver;
};
using EntryEditPtr = std::shared_ptr<EntryEditBase>;

// The editor of one item of type T.
template<class T> class EntryEditOf final : public EntryEditBase {
public:
    explicit EntryEditOf(vault::EntryEdit<T> edit) : _edit(std::move(edit)) { }
    vault::EntryEdit<T> &edit() { return _edit; }
    const std::shared_ptr<T> &working() const { return _edit.working(); }
    const std::shared_ptr<T> &original() const { return _edit.original(); }

    bool changed() const override { return _edit.dirty(); }
    bool isNew() const override { return _edit.isNew(); }
    const void *stored() const override { return _edit.original().get(); }
    void save() override
    {
        _edit.save();
        errorsShown = false;
    }
    std::any copyValue() const override { return _edit.copyValue(); }
    QString printValue() const override { return _edit.printValue(); }
    void putBack(const std::any &value) override
    {
        if (const auto *held = std::any_cast<std::shared_ptr<T>>(&value); held && *held) _edit.putBack(**held);
    }

private:
    vault::EntryEdit<T> _edit;
};

// The one pending request to open an item elsewhere in the app; the page that can edit it takes
// it (and clears it).
class OpenRequests final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    const std::any &value() const { return _value; }
    bool has() const { return _value.has_value(); }
    void request(std::any item);
    void clear() { _value.reset(); }

Q_SIGNALS:
    void changed();

private:
    std::any _value;
};

// What a list page that edits one vault item at a time in the inspector mixes into its widget:
// which editor is open, open requests from elsewhere, the question before a changed editor is
// left, saving, cancelling, closing, following the selection, auto-save, and parking a changed
// editor while the page is away.
class EntryEditing {
public:
    // The page's own members.
    struct Page {
        QString key; // the park key: "keys", "snippets", "tunnels"
        std::function<QString(EntryEditBase &)> entryName;
        std::function<bool(EntryEditBase &)> entryValid; // may also normalise the working copy
        std::function<void()> entryRestored;             // after an undo put an older value back
        std::function<void()> rebuild;                   // lays the page out again
    };

    EntryEditing(QWidget *page, Page members);
    virtual ~EntryEditing();
    EntryEditing(const EntryEditing &) = delete;
    EntryEditing &operator=(const EntryEditing &) = delete;

    const EntryEditPtr &entryEdit() const { return _entryEdit; }
    // A different editor drops the current one's auto-saver first; the same one changes nothing.
    void setEntryEdit(EntryEditPtr edit);
    bool entryGone() const { return _entryGone; }

    // Takes requests to open an item: makeEdit answers none for items of other pages' kinds,
    // which are left for those pages. A request made before the page existed is taken too.
    void listenForOpenRequests(OpenRequests *requests, std::function<EntryEditPtr(const std::any &)> makeEdit);
    void stopOpenRequests();
    // The page goes away: a pending auto-save is written, a changed editor is parked under the
    // page's key, and its auto-saver is dropped.
    void parkEntry();
    void disposeEntry();
    // Takes a parked editor back (at most once): a new one, or one whose item stillExists.
    void restoreEntry(const std::function<bool(const void *stored)> &stillExists);

    QCoro::Task<bool> openEntry(std::function<EntryEditPtr()> make);
    QCoro::Task<bool> mayLeaveEntry();
    bool saveEntry();
    // The editor's auto-saver while auto-save is on and the item is not new; none otherwise.
    vault::AutoSaver *entryAutoSave(EntryEditBase *edit);
    void cancelEntry();
    QCoro::Task<void> closeEntry();
    void tapUnderRows();
    bool isEditing(const void *item) const;
    QCoro::Task<bool> followEntry(const void *selected, std::function<EntryEditPtr()> make);

    // The delay auto-savers made from now on wait after typing (tests shorten or lengthen it).
    static void setAutoSaveDelay(std::chrono::milliseconds delay);

protected:
    void settle();
    void dropSaver(EntryEditBase *edit);

private:
    bool mounted() const { return _page && !_entryGone; }
    void rebuildWith(EntryEditPtr edit);

    QPointer<QWidget> _page;
    Page _members;
    EntryEditPtr _entryEdit;
    bool _entryGone = false;
    QPointer<OpenRequests> _openRequests;
    QMetaObject::Connection _openListener;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace kit
