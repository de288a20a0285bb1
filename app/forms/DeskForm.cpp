#include "app/forms/DeskForm.h"

#include "app/forms/DeskParts.h"
#include "app/forms/ServerEdit.h"
#include "app/forms/service/FormMore.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/Inspector.h"
#include "app/kit/TypingPlace.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TerminalLook.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace forms {

namespace {
kit::ExtensionPoint<PasswordGenerator> passwordGeneratorPoint("forms::passwordGenerator");
} // namespace

kit::ExtensionPoint<PasswordGenerator> &passwordGenerator() { return passwordGeneratorPoint; }

DeskForm::DeskForm(hosts::PageServices services, ServerEdit &edit, hosts::FormActions actions)
    : _services(services), _vault(services), _tabs(services), _openers(services), _servers(services), _look(services),
      _edit(edit), _actions(std::move(actions))
{
    // The item may change while the form is open (a password remembered at a connection): the
    // form takes it, so that its next save does not write back what it showed before.
    connect(&_vault.data(), &vault::AppData::updated, this, [this, alive = edit.alive()] {
        if (_disposed || alive.expired()) return;
        if (_edit.follow(_vault.data())) changed();
    });
}

DeskForm::~DeskForm() { dispose(); }

void DeskForm::focusSoon(kit::Field *field)
{
    QPointer<kit::Field> held(field);
    QTimer::singleShot(0, field, [held] {
        if (held && held->editor()) held->editor()->setFocus(Qt::OtherFocusReason);
    });
}

void DeskForm::shareItems(QStringList hostIds, QStringList groupIds, std::optional<QString> vaultId)
{
    QPointer<DeskForm> self(this);
    FormMore::shareWithTeam(
        _vault.data(),
        [self] {
            if (self) self->_tabs.showVault(app::VaultSection::team);
        },
        [self, hostIds, groupIds, vaultId] {
            if (!self) return;
            if (hosts::HostTransfer *share = hosts::hostTransfer().get())
                share->transfer(self->context(), self->_services, hostIds, groupIds, vaultId);
        });
}

QWidget *DeskForm::context() const { return _inspector; }

QString DeskForm::language() const { return _vault.language(); }

vault::AutoSaver *DeskForm::saver()
{
    if (_disposed) return nullptr;
    QPointer<DeskForm> self(this);
    vault::AutoSaver *saver = serverAutoSaver(
        _edit, _services, this, [self] { return !self || self->_disposed; },
        [self] {
            if (self) self->rebuild();
        });
    if (saver && saver->parent() == this) _ownSaver = saver;
    return saver;
}

void DeskForm::dispose()
{
    if (_disposed) return;
    _disposed = true;
    // The form owns the auto-saver: what it holds is written before the form goes. The edit may
    // be gone already (the page drops it first); it then stopped the auto-saver itself, and
    // this write does nothing.
    if (_ownSaver) {
        _ownSaver->flush();
        _ownSaver->dispose();
    }
}

void DeskForm::show(InspectorSetup setup)
{
    if (_inspector) {
        // The same inspector stays on the page: its cards, texts and marks are replaced.
        _inspector->setTitle(title());
        _inspector->setSubtitle(subtitle());
        _inspector->setAccent(setup.accent);
        _inspector->setNote(setup.note);
        _inspector->setSaver(saver());
        _inspector->setDirty(_edit.canSave());
        // A rebuild also comes while the person types (the auto-save's, once they pause): the field
        // they type in takes the keyboard over to its new card, by its key, before the old card
        // goes from sight; hidden with the focus, it handed the keys on to the footer's Connect.
        const kit::TypingPlace typing = kit::TypingPlace::in(_inspector);
        std::vector<QWidget *> old = _inspector->params().sections;
        _inspector->setSections(std::move(setup.sections));
        typing.retake(_inspector->params().sections);
        // The old cards go at once from sight; they are deleted once their callbacks are done.
        for (QWidget *card : old)
            if (card) card->hide();
        for (auto &[button, spec] : _footer)
            for (FooterSpec &fresh : setup.footer)
                if (fresh.key == spec.key) spec = fresh;
        refreshFooter();
        _inspector->refresh();
        return;
    }
    kit::Inspector::Params params;
    params.title = title();
    params.subtitle = subtitle();
    params.icon = setup.icon;
    params.accent = setup.accent;
    params.sections = std::move(setup.sections);
    params.note = setup.note;
    params.monoSubtitle = setup.monoSubtitle;
    params.dirty = _edit.canSave();
    params.saver = saver();
    QPointer<DeskForm> self(this);
    params.onSave = [self] {
        if (self) self->save();
    };
    params.onCancel = _actions.cancel;
    params.onClose = [self] {
        if (self) self->close();
    };
    for (FooterSpec &spec : setup.footer) {
        auto *button = new FooterButton(spec.label, spec.icon, nullptr, spec.color, spec.secondary);
        button->setObjectName(spec.key);
        button->button()->setObjectName(spec.key + QStringLiteral("-button"));
        params.footer.push_back(button);
        _footer.emplace_back(button, std::move(spec));
    }
    _inspector = new kit::Inspector(std::move(params));
    _inspector->setObjectName(_edit.isGroup() ? QStringLiteral("group-inspector-") + _edit.itemId()
                                              : QStringLiteral("host-inspector-") + _edit.itemId());
    // The form goes with its inspector, writing what is pending first.
    setParent(_inspector);
    refreshFooter();
}

void DeskForm::refreshFooter()
{
    const bool valid = _edit.valid();
    for (auto &[button, spec] : _footer) {
        if (!button) continue;
        button->setVisible(!spec.shown || spec.shown());
        const bool on = valid && (!spec.enabled || spec.enabled());
        QPointer<DeskForm> self(this);
        auto action = spec.action;
        button->button()->setOnPressed(on ? kit::ButtonFrame::Action([self, action] {
            if (self) self->whenSaved(action);
        })
                                          : nullptr);
    }
}

void DeskForm::rebuild()
{
    _rebuildQueued = false;
    if (_disposed) return;
    build();
}

void DeskForm::fieldsChanged()
{
    if (_disposed || !_inspector) return;
    _inspector->setTitle(title());
    _inspector->setSubtitle(subtitle());
    _inspector->setDirty(_edit.canSave());
    refreshFields();
    refreshFooter();
    _inspector->refresh();
}

void DeskForm::changed()
{
    fieldsChanged();
    QWidget *focus = QApplication::focusWidget();
    const bool typing = focus && _inspector && _inspector->isAncestorOf(focus) &&
        (qobject_cast<QLineEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus));
    if (typing || _rebuildQueued) return;
    _rebuildQueued = true;
    QPointer<DeskForm> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->_rebuildQueued) self->rebuild();
    });
}

bool DeskForm::save()
{
    const bool ok = _edit.save(_vault.data());
    if (ok) _look.setTheme(_look.theme());
    rebuild();
    if (ok) saved();
    return ok;
}

void DeskForm::whenSaved(const std::function<void()> &then)
{
    if (vault::AutoSaver *s = saver()) {
        if (!s->flush()) {
            rebuild();
            return;
        }
    } else if (_edit.dirty() || _edit.isNew()) {
        if (!save()) return;
    }
    if (then) then();
}

void DeskForm::close()
{
    if (vault::AutoSaver *s = saver()) s->flush();
    if (_actions.close) _actions.close();
}

kit::Field *DeskForm::textField(const QString &key, const QString &label, const QString &hint, const QString &value,
                                std::function<void(const QString &)> onChange, bool monospace, bool secret,
                                QWidget *prefix, QWidget *suffix)
{
    kit::Field::Options options;
    options.label = label;
    options.hint = hint;
    options.value = value;
    options.monospace = monospace;
    options.secret = secret;
    options.prefix = prefix;
    options.suffix = suffix;
    auto *field = new kit::Field(options);
    field->setObjectName(key);
    QPointer<DeskForm> self(this);
    connect(field, &kit::Field::changed, this, [self, onChange](const QString &text) {
        if (!self || self->_disposed) return;
        onChange(text);
        self->fieldsChanged();
    });
    return field;
}

} // namespace forms
