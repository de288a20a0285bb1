#include "app/vaults/TrashPage.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/KitText.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/Rows.h"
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
    auto *holder = new QWidget;
    _body = new QVBoxLayout(holder);
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(0);
    column->addWidget(holder, 1);
    connect(&_vault.data(), &vault::AppData::updated, this, &TrashPage::rebuild);
    rebuild();
}

void TrashPage::rebuild()
{
    const VaultViewTexts texts(_vault.language());
    vault::AppData &data = _vault.data();
    // Deleted later, as a press inside what was shown may still be running.
    if (_content) {
        _content->setProperty("qv-deleted", true);
        _content->deleteLater();
    }
    const std::vector<TrashEntry> entries = trashEntries(data, texts);
    if (entries.empty()) {
        auto *empty = new kit::EmptyState(kit::QvGlyph::trash, texts.t("trashEmpty"), texts.t("trashNote"));
        empty->setObjectName(QStringLiteral("trash-empty"));
        _content = empty;
        _body->addWidget(empty, 1);
        empty->show();
        return;
    }
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The page's own colour shows through, in dark and light alike.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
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
    for (const TrashEntry &entry : entries) {
        auto *actions = new QWidget;
        auto *line = new QHBoxLayout(actions);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addStretch(1);
        if (entry.canChange) {
            line->addWidget(rowButton(texts.t("restore"), kit::ButtonTone::secondary, entry.restore,
                                      QStringLiteral("trash-restore-") + entry.key));
            QPointer<QWidget> self(this);
            line->addWidget(rowButton(
                texts.t("deleteNow"), kit::ButtonTone::danger,
                [self, texts, entry] { purgeAsking(self, texts, entry); }, QStringLiteral("trash-purge-") + entry.key));
        }
        auto *row = new kit::DenseRow(
            {{4, new kit::CellText(entry.name, kit::CellText::strong)},
             {2, new kit::CellText(entry.kind, kit::CellText::muted)},
             {2, new kit::CellText(texts.daysLeft(trashDaysLeft(data, entry.trashedAt)), kit::CellText::muted)},
             {3, actions}},
            {});
        row->setObjectName(QStringLiteral("trash-") + entry.key);
        rows->addWidget(row);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    // setWidget fills the list with the palette's window colour; the page's paper shows instead.
    list->setAutoFillBackground(false);
    _content = scroll;
    _body->addWidget(scroll, 1);
    scroll->show();
}

void TrashPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), T::paper());
}

} // namespace vaults
