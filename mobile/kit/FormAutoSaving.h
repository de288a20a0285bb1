#pragma once

#include "data/vault/AutoSaver.h"

#include <QPointer>

#include <memory>

class QWidget;

namespace mobile {

// Mixed into a phone form widget to make it save by itself while auto-save is on in the device
// settings. The form passes its four functions once, calls watchForm() whenever it has refreshed
// its widgets from a change, and rebuilds its widgets in rebuildForm(). Hiding the form (leaving
// it) flushes what is pending; showing it again lets rebuilds through. A form that is deleted
// while still shown must call deactivate() in its own destructor, since its functions are gone by
// the time this mixin is destroyed.
class FormAutoSaving {
public:
    FormAutoSaving(const FormAutoSaving &) = delete;
    FormAutoSaving &operator=(const FormAutoSaving &) = delete;

    // None while auto-save is off: the form then keeps its explicit save.
    vault::AutoSaver *autoSaver() const { return _saver.get(); }
    bool deactivated() const { return _deactivated; }

    void activate();
    void deactivate();
    void dispose();

protected:
    explicit FormAutoSaving(QWidget *form);
    virtual ~FormAutoSaving();

    void startFormAutoSave(vault::AutoSaver::Capture capture, vault::AutoSaver::Snapshot snapshot,
                           vault::AutoSaver::Restore restore, vault::AutoSaver::Save save);
    // Asks for a check once the current round of the event loop is done.
    void watchForm();
    // Refreshes the form's widgets from its working values.
    virtual void rebuildForm() = 0;

private:
    void rebuildIfShown();

    QPointer<QWidget> _form;
    std::unique_ptr<QObject> _lifecycle;
    std::unique_ptr<vault::AutoSaver> _saver;
    bool _deactivated = false;
    bool _checkScheduled = false;
};

} // namespace mobile
