#include "mobile/forms/EnvPage.h"

#include "app/kit/T.h"
#include "data/vault/HostSettings.h"
#include "data/vault/Models.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/RolePalette.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

namespace mobile::forms {

namespace {

class RemoveButton final : public PhonePress {
public:
    RemoveButton(const QString &key, const QString &label, std::function<void()> onTap) : PhonePress(key)
    {
        setFixedSize(40, 44);
        setHighlight(false);
        setAccessibleName(label);
        connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
            if (onTap) onTap();
        });
    }

protected:
    void paintContent(QPainter &p) override
    {
        phoneicon::paint(p, icons::removeCircle, rect(), 22, Ws::danger.resolve(this));
    }
};

// A monospaced field of a variable row: no correction, no capitals, the placeholder dimmed.
QLineEdit *varField(const QString &text, const QString &placeholder, const QString &key, Qt::Alignment align)
{
    auto *edit = new QLineEdit(text);
    edit->setObjectName(key);
    edit->setPlaceholderText(placeholder);
    edit->setFrame(false);
    edit->setAlignment(align | Qt::AlignVCenter);
    edit->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhPreferLatin);
    edit->setFont(kit::T::monoFont(15));
    edit->setMinimumHeight(44);
    followRoles(edit, {{QPalette::Text, Ws::label}, {QPalette::PlaceholderText, Ws::placeholder}});
    edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    return edit;
}

} // namespace

EnvPage::EnvPage(const QString &language, std::optional<vault::EnvVars> env, vault::EnvVars inherited,
                 Changed onChanged, QWidget *parent)
    : SettingsPage(PagesTexts(language).t("envTitle"), PagesTexts(language).t("back"), parent), _t(language),
      _inherited(std::move(inherited)), _onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("env-page"));
    if (env)
        for (const auto &[name, value] : env->entries()) _rows.push_back({vault::Models::newId(), name, value});
}

void EnvPage::changed()
{
    rebuild();
    std::vector<vault::HostSettings::EnvRow> pairs;
    for (const Row &row : _rows) pairs.emplace_back(row.name, row.value);
    if (_onChanged) _onChanged(vault::HostSettings::envFromRows(pairs));
}

void EnvPage::addRow()
{
    Haptic::light();
    _rows.push_back({vault::Models::newId(), {}, {}});
    focusAfterBuild(QStringLiteral("env-name-%1").arg(_rows.size() - 1));
    rebuild();
}

void EnvPage::removeRow(int index)
{
    if (index < 0 || index >= int(_rows.size())) return;
    Haptic::light();
    _rows.erase(_rows.begin() + index);
    changed();
}

void EnvPage::setName(int index, const QString &name)
{
    if (index < 0 || index >= int(_rows.size())) return;
    _rows[size_t(index)].name = name;
    changed();
}

void EnvPage::setValue(int index, const QString &value)
{
    if (index < 0 || index >= int(_rows.size())) return;
    _rows[size_t(index)].value = value;
    changed();
}

std::vector<QWidget *> EnvPage::build()
{
    std::vector<QWidget *> sections;
    QPointer<EnvPage> self(this);
    bool anyBad = false;
    std::vector<QWidget *> rows;
    for (int i = 0; i < int(_rows.size()); ++i) {
        const Row &row = _rows[size_t(i)];
        const QString name = row.name.trimmed();
        const bool bad = !name.isEmpty() && !vault::HostSettings::validEnvName(name);
        anyBad = anyBad || bad;
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("env-row-") + row.id);
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(4, 0, 16, 0);
        h->setSpacing(6);
        h->addWidget(new RemoveButton(QStringLiteral("env-remove-%1").arg(i),
                                      _t.t("remove", {{QStringLiteral("name"), row.name}}), [self, i] {
                                          if (self) self->removeRow(i);
                                      }));
        auto *nameEdit = varField(row.name, _t.t("name"), QStringLiteral("env-name-%1").arg(i), Qt::AlignLeft);
        connect(nameEdit, &QLineEdit::textEdited, this, [self, i](const QString &text) {
            if (self) self->setName(i, text);
        });
        h->addWidget(nameEdit, 1);
        if (bad) {
            auto *mark = new PageIcon(icons::warning, 18, Ws::warning);
            mark->setObjectName(QStringLiteral("env-bad-%1").arg(i));
            h->addWidget(mark);
        }
        auto *rule = new QWidget;
        rule->setFixedSize(1, 24);
        rule->setAutoFillBackground(true);
        QPalette pal = rule->palette();
        pal.setColor(QPalette::Window, Ws::separator.resolve(this));
        rule->setPalette(pal);
        h->addWidget(rule);
        auto *valueEdit = varField(row.value, _t.t("value"), QStringLiteral("env-value-%1").arg(i), Qt::AlignRight);
        connect(valueEdit, &QLineEdit::textEdited, this, [self, i](const QString &text) {
            if (self) self->setValue(i, text);
        });
        h->addWidget(valueEdit, 1);
        rows.push_back(line);
    }
    rows.push_back(new PlusRow(
        _t.t("envAdd"), {},
        [self] {
            if (self) self->addRow();
        },
        QStringLiteral("env-add")));
    Section::Options options;
    options.footer = anyBad ? _t.t("envBadName") : _t.t("envFooter");
    options.footerIsError = anyBad;
    sections.push_back(new Section(rows, options));

    if (_rows.empty() && !_inherited.isEmpty()) {
        std::vector<QWidget *> inheritedRows;
        for (const auto &[name, value] : _inherited.entries())
            inheritedRows.push_back(
                new ValueRow(name, {.value = value, .chevron = false, .key = QStringLiteral("env-inherited-") + name}));
        sections.push_back(new Section(inheritedRows, {.header = _t.t("envFromGroup")}));
    }
    return sections;
}

} // namespace mobile::forms
