#include "mobile/kit/FormAutoSaving.h"

#include "app/kit/FocusedTextField.h"
#include "data/DevicePrefs.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace mobile {

namespace {

// Follows the form's own showing and hiding (not the window's) as the form's lifecycle.
class Lifecycle final : public QObject {
public:
    explicit Lifecycle(FormAutoSaving *owner) : _owner(owner) { }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (!event->spontaneous()) {
            if (event->type() == QEvent::Show) _owner->activate();
            else if (event->type() == QEvent::Hide) _owner->deactivate();
        }
        return false;
    }

private:
    FormAutoSaving *_owner;
};

} // namespace

FormAutoSaving::FormAutoSaving(QWidget *form) : _form(form), _lifecycle(std::make_unique<Lifecycle>(this))
{
    if (form) form->installEventFilter(_lifecycle.get());
}

FormAutoSaving::~FormAutoSaving()
{
    dispose();
    if (_form) _form->removeEventFilter(_lifecycle.get());
}

void FormAutoSaving::startFormAutoSave(vault::AutoSaver::Capture capture, vault::AutoSaver::Snapshot snapshot,
                                       vault::AutoSaver::Restore restore, vault::AutoSaver::Save save)
{
    if (_saver || !appdata::DevicePrefs::shared().autoSave) return;
    _saver = std::make_unique<vault::AutoSaver>(
        std::move(capture), std::move(snapshot),
        [this, restore = std::move(restore)](const std::any &value) {
            restore(value);
            rebuildIfShown();
        },
        [this, save = std::move(save)] {
            const bool saved = save();
            rebuildIfShown();
            return saved;
        },
        [] { return kit::focusedTextField(); });
    kit::watchFocus(_saver.get());
    _saver->start();
}

void FormAutoSaving::watchForm()
{
    if (!_saver || _checkScheduled) return;
    _checkScheduled = true;
    QTimer::singleShot(0, _saver.get(), [this] {
        _checkScheduled = false;
        _saver->check();
    });
}

void FormAutoSaving::activate() { _deactivated = false; }

void FormAutoSaving::deactivate()
{
    _deactivated = true;
    // Leaving the form saves what is pending, also a secret field still being typed.
    if (_saver) _saver->flush();
}

void FormAutoSaving::dispose()
{
    if (_saver) _saver->dispose();
}

void FormAutoSaving::rebuildIfShown()
{
    if (_form && !_deactivated) rebuildForm();
}

} // namespace mobile
