#include "mobile/files/sheets/TransferCard.h"

#include "app/files/transfers/TransferCenter.h"
#include "app/kit/AnyIcon.h"
#include "core_api/ShownText.h"
#include "mobile/files/sheets/SheetsTexts.h"
#include "mobile/files/sheets/Spinner.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace mobile::files {

namespace {
constexpr char32_t kCircledCross = 0xe5c9; // Material "cancel"

// A transfer that ended meanwhile tells the session through its own events.
void cancelInCore(uint64_t id) { transfers::TransferCore::real()->cancel(id); }
} // namespace

TransferCard::Cancel &TransferCard::cancel()
{
    static Cancel cancel = [](uint64_t id) { cancelInCore(id); };
    return cancel;
}

TransferCard::TransferCard(const QString &language, QWidget *parent) : QWidget(parent), _language(language)
{
    setObjectName(QStringLiteral("transfer-card"));
    const SheetsTexts t(language);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 6, 10);
    row->setSpacing(12);
    _up = new RoleIcon(kit::QvGlyph::upload, 22, Ws::accent);
    _up->setObjectName(QStringLiteral("transfer-up"));
    _down = new RoleIcon(kit::QvGlyph::download, 22, Ws::accent);
    _down->setObjectName(QStringLiteral("transfer-down"));
    row->addWidget(_up);
    row->addWidget(_down);
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    _name = new TextBlock(QString(), Ws::subhead, Ws::label, 1, 600);
    _name->setObjectName(QStringLiteral("transfer-name"));
    _percent = new TextBlock(QString(), Ws::subhead, Ws::secondary, 1, 0, Qt::AlignRight);
    _percent->setObjectName(QStringLiteral("transfer-percent"));
    line->addWidget(_name, 1);
    line->addWidget(_percent);
    column->addLayout(line);
    _line = new ProgressLine();
    column->addWidget(_line);
    row->addLayout(column, 1);
    _cancel = new BarButton(
        kCircledCross, t.t("cancel"),
        [this] {
            if (cancel()) cancel()(_transfer.id);
        },
        Ws::secondary, QStringLiteral("transfer-cancel"));
    row->addWidget(_cancel);
    show(_transfer);
}

void TransferCard::show(const CardTransfer &transfer)
{
    _transfer = transfer;
    _up->setVisible(transfer.upload);
    _down->setVisible(!transfer.upload);
    // The name of the file moving now comes from its side: shown without controls.
    _name->setText(core::shownFromServer(transfer.name));
    _percent->setText(percentText());
    _percent->setVisible(transfer.fraction().has_value());
    _line->setValue(transfer.fraction());
    update();
}

QString TransferCard::percentText() const
{
    const auto fraction = _transfer.fraction();
    return fraction ? SheetsTexts(_language).percent(*fraction) : QString();
}

QSize TransferCard::sizeHint() const { return {358, 64}; }

void TransferCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Ws::isDark(this);
    const Surface card = Ws::surface(Ws::raised.on(dark), 14, Ws::separator.on(dark), 0.5,
                                     {Shadow{QColor(0, 0, 0, dark ? 90 : 40), QPointF(0, 4), 16, 0}});
    Ws::paintSurface(painter, QRectF(rect()).adjusted(4, 2, -4, -6), card);
}

} // namespace mobile::files
