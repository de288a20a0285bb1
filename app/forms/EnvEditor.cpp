#include "app/forms/EnvEditor.h"

#include "app/forms/FieldParts.h"
#include "app/forms/FieldTexts.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/T.h"
#include "data/vault/HostSettings.h"
#include "data/vault/Models.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace forms {

using vault::HostSettings;

EnvEditor::EnvEditor(const QString &language, const std::optional<vault::EnvVars> &env, vault::EnvVars inherited,
                     Changed onChanged, QWidget *parent)
    : QWidget(parent), _language(language), _inherited(std::move(inherited)), _onChanged(std::move(onChanged)),
      _rowsBox(new QVBoxLayout)
{
    if (env)
        for (const auto &[name, value] : env->entries()) _rows.push_back({vault::Models::newId(), name, value});
    const FieldTexts t(language);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *body = keyed(new QWidget(this), QStringLiteral("env-editor"));
    outer->addWidget(body);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new FieldLabel(t.t("envVars"), this));
    _rowsBox->setContentsMargins(0, 0, 0, 0);
    _rowsBox->setSpacing(0);
    column->addLayout(_rowsBox);
    _add = keyed(new kit::FlatButton(
                     t.t("addVariable"),
                     [this] {
                         _rows.push_back({vault::Models::newId(), {}, {}});
                         rebuild();
                     },
                     kit::FlatButton::Options{glyphs::add}, this),
                 QStringLiteral("env-add"));
    auto *addRow = new QHBoxLayout;
    addRow->addWidget(_add);
    addRow->addStretch(1);
    column->addLayout(addRow);
    rebuild();
}

void EnvEditor::rebuild()
{
    clearLater(_rowsBox);
    _emptyNote = _invalidNote = nullptr;
    const FieldTexts t(_language);
    QPointer<QLineEdit> focusNext;
    QWidget *previous = nullptr;
    // Rows are made after the add button: put them before it in the tab order.
    auto chain = [&previous](QWidget *next) {
        if (previous) QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (size_t i = 0; i < _rows.size(); ++i) {
        const Row &row = _rows[i];
        const QString id = row.id;
        const QString position = QString::number(i);
        auto *line = keyed(new QWidget(this), QStringLiteral("env-row-") + id);
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 6);
        layout->setSpacing(0);
        kit::Field::Options nameOptions;
        nameOptions.label = t.t("envName");
        nameOptions.value = row.name;
        nameOptions.monospace = true;
        auto *name = keyed(new kit::Field(nameOptions, line), QStringLiteral("env-name-") + position);
        kit::Field::Options valueOptions;
        valueOptions.label = t.t("envValue");
        valueOptions.value = row.value;
        valueOptions.monospace = true;
        auto *value = keyed(new kit::Field(valueOptions, line), QStringLiteral("env-value-") + position);
        auto *remove = keyed(iconButton(
                                 glyphs::close, t.t("remove", {{QStringLiteral("name"), row.name}}),
                                 [this, id] {
                                     std::erase_if(_rows, [&](const Row &r) { return r.id == id; });
                                     rebuild();
                                     changed();
                                 },
                                 line),
                             QStringLiteral("env-remove-") + position);
        auto find = [this, id]() -> Row * {
            for (Row &r : _rows)
                if (r.id == id) return &r;
            return nullptr;
        };
        connect(name, &kit::Field::changed, this, [this, find, remove, t](const QString &text) {
            if (Row *r = find()) r->name = text;
            const QString tip = t.t("remove", {{QStringLiteral("name"), text}});
            remove->setToolTip(tip);
            remove->setSemanticLabel(tip);
            changed();
        });
        connect(value, &kit::Field::changed, this, [this, find](const QString &text) {
            if (Row *r = find()) r->value = text;
            changed();
        });
        layout->addWidget(name, 1);
        layout->addSpacing(6);
        layout->addWidget(value, 1);
        // Centred on the fields' boxes, below their labels.
        auto *removeBox = new QVBoxLayout;
        removeBox->addStretch(1);
        removeBox->addWidget(remove);
        removeBox->addSpacing(8);
        layout->addLayout(removeBox);
        _rowsBox->addWidget(line);
        chain(name->editor());
        chain(value->editor());
        chain(remove);
        if (i + 1 == _rows.size() && row.name.isEmpty()) focusNext = name->editor();
    }
    if (previous && _add) QWidget::setTabOrder(previous, _add);
    refreshNotes();
    if (focusNext) {
        // Focus once shown, so that a row just added is ready for typing.
        QTimer::singleShot(0, focusNext, [focusNext] {
            if (focusNext && focusNext->isVisible()) focusNext->setFocus(Qt::OtherFocusReason);
        });
    }
}

void EnvEditor::refreshNotes()
{
    const FieldTexts t(_language);
    if (_rows.empty() != bool(_emptyNote)) {
        if (_emptyNote) {
            _rowsBox->removeWidget(_emptyNote);
            _emptyNote->deleteLater();
            _emptyNote = nullptr;
        } else {
            QStringList names;
            for (const auto &[name, value] : _inherited.entries()) names << name;
            _emptyNote = keyed(
                note(names.isEmpty() ? t.t("none") : t.fromGroup(names.join(QStringLiteral(", "))), std::nullopt, this),
                QStringLiteral("env-empty-note"));
            _emptyNote->setContentsMargins(0, 0, 0, 6);
            _rowsBox->insertWidget(0, _emptyNote);
        }
    }
    const bool invalid = std::any_of(_rows.begin(), _rows.end(), [](const Row &r) {
        return !r.name.trimmed().isEmpty() && !HostSettings::validEnvName(r.name);
    });
    if (invalid != bool(_invalidNote)) {
        if (_invalidNote) {
            _rowsBox->removeWidget(_invalidNote);
            _invalidNote->deleteLater();
            _invalidNote = nullptr;
        } else {
            _invalidNote = keyed(warningNote(t.t("envInvalid"), this), QStringLiteral("env-invalid-note"));
            _invalidNote->setContentsMargins(0, 0, 0, 6);
            _rowsBox->addWidget(_invalidNote);
        }
    }
}

void EnvEditor::changed()
{
    refreshNotes();
    std::vector<HostSettings::EnvRow> pairs;
    pairs.reserve(_rows.size());
    for (const Row &r : _rows) pairs.emplace_back(r.name, r.value);
    if (_onChanged) _onChanged(HostSettings::envFromRows(pairs));
}

EnvEditor *envEditor(const QString &language, const QString &itemId, const std::optional<vault::EnvVars> &env,
                     const vault::EnvVars &inherited, EnvEditor::Changed onChanged, QWidget *parent)
{
    return keyed(new EnvEditor(language, env, inherited, std::move(onChanged), parent),
                 QStringLiteral("env-") + itemId);
}

} // namespace forms
