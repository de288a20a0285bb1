#include "app/vaults/TrashPage.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/KitText.h"
#include "app/kit/ModelColumn.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/Rows.h"
#include "app/kit/RowsModel.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "data/vault/AppData.h"
#include "data/vaults/TrashEntries.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vaults {

namespace {

using kit::T;

kit::ButtonFrame *rowButton(const QString &label, kit::ButtonTone tone, std::function<void()> action,
                            const QString &key)
{
    auto *button = new kit::ButtonFrame(tone, std::move(action), 26);
    button->setLabel(label, std::nullopt, 12);
    button->setPadding(QMarginsF(10, 0, 10, 0));
    button->setObjectName(key);
    return button;
}

QCoro::Task<void> purgeAsking(QPointer<QWidget> context, VaultViewTexts texts, TrashEntry entry)
{
    const QString message = texts.t("deleteText").replace(QStringLiteral("{name}"), entry.name);
    const QString title = texts.t("deleteTitle");
    const bool yes = co_await kit::dialogs::confirmRemove(context, title, message);
    if (yes && context) entry.purge();
}

// What a row of the trash shows.
struct TrashLine {
    QString key;
    QString name;
    QString kind;
    QString left;
    bool canChange = true;
    bool operator==(const TrashLine &) const = default;
};

QString rowId(const TrashEntry &entry) { return entry.kind + QLatin1Char('\n') + entry.id; }

} // namespace

TrashPage::TrashPage(app::OpenVault &vault, QWidget *parent) : QWidget(parent), _vault(vault)
{
    setObjectName(QStringLiteral("trash-page"));
    const VaultViewTexts texts(_vault.language());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *note = new kit::ElidedText(texts.t("trashNote"), T::font(11.5), &T::textMuted);
    note->setObjectName(QStringLiteral("trash-note"));
    note->setMinimumWidth(40);
    auto *bar = new kit::SectionBar(texts.t("trash"), {note});
    column->addWidget(bar);
    _empty = new kit::EmptyState(kit::QvGlyph::trash, texts.t("trashEmpty"), texts.t("trashNote"));
    _empty->setObjectName(QStringLiteral("trash-empty"));
    column->addWidget(_empty, 1);
    _list = new QScrollArea;
    _list->setFrameShape(QFrame::NoFrame);
    _list->setWidgetResizable(true);
    // The page's own colour shows through, in dark and light alike.
    _list->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    _list->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 12);
    rows->setSpacing(0);
    // Name, type, time left and the actions share the width 4 : 2 : 2 : 3.
    auto *header = new kit::DenseRow({{4, new kit::HeaderText(texts.t("name"))},
                                      {2, new kit::HeaderText(texts.t("type"))},
                                      {2, new kit::HeaderText(texts.t("timeLeft"))},
                                      {3, new QWidget}},
                                     kit::DenseRow::Options{.header = true});
    header->setObjectName(QStringLiteral("trash-header"));
    rows->addWidget(header);
    // Each item keeps its row while the vault changes around it (a sync, a restore elsewhere): the
    // pointer's hover, keyboard focus and the place scrolled to stay.
    _lines = new kit::RowsModel(this);
    rows->addWidget(
        new kit::ModelColumn(*_lines, [this](const kit::RowsModel &model, int at) { return row(model, at); }));
    rows->addStretch(1);
    _list->setWidget(list);
    // setWidget fills the list with the palette's window colour; the page's paper shows instead.
    list->setAutoFillBackground(false);
    column->addWidget(_list, 1);
    connect(&_vault.data(), &vault::AppData::updated, this, &TrashPage::refresh);
    refresh();
}

std::optional<TrashEntry> TrashPage::entry(const QString &id) const
{
    const VaultViewTexts texts(_vault.language());
    for (TrashEntry &each : trashEntries(_vault.data(), texts))
        if (rowId(each) == id) return std::move(each);
    return std::nullopt;
}

void TrashPage::refresh()
{
    const VaultViewTexts texts(_vault.language());
    vault::AppData &data = _vault.data();
    std::vector<kit::RowsModel::Row> rows;
    for (const TrashEntry &entry : trashEntries(data, texts))
        rows.push_back(
            {rowId(entry),
             QVariant::fromValue(TrashLine{entry.key, entry.name, entry.kind,
                                           texts.daysLeft(trashDaysLeft(data, entry.trashedAt)), entry.canChange})});
    const bool empty = rows.empty();
    _lines->setRows(std::move(rows));
    _empty->setVisible(empty);
    _list->setVisible(!empty);
}

QWidget *TrashPage::row(const kit::RowsModel &rows, int at)
{
    const VaultViewTexts texts(_vault.language());
    const QString id = rows.at(at).id;
    const TrashLine line = rows.value<TrashLine>(at);
    auto *actions = new QWidget;
    auto *buttons = new QHBoxLayout(actions);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    buttons->addStretch(1);
    if (line.canChange) {
        // The buttons act on the item as the vault holds it when pressed: one gone meanwhile is left
        // alone.
        QPointer<TrashPage> self(this);
        buttons->addWidget(rowButton(
            texts.t("restore"), kit::ButtonTone::secondary,
            [self, id] {
                if (const auto found = self ? self->entry(id) : std::nullopt) found->restore();
            },
            QStringLiteral("trash-restore-") + line.key));
        buttons->addWidget(rowButton(
            texts.t("deleteNow"), kit::ButtonTone::danger,
            [self, texts, id] {
                if (const auto found = self ? self->entry(id) : std::nullopt) purgeAsking(self.data(), texts, *found);
            },
            QStringLiteral("trash-purge-") + line.key));
    }
    auto *shown = new kit::DenseRow({{4, new kit::CellText(line.name, kit::CellText::strong)},
                                     {2, new kit::CellText(line.kind, kit::CellText::muted)},
                                     {2, new kit::CellText(line.left, kit::CellText::muted)},
                                     {3, actions}},
                                    {});
    shown->setObjectName(QStringLiteral("trash-") + line.key);
    return shown;
}

void TrashPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), T::paper());
}

} // namespace vaults
