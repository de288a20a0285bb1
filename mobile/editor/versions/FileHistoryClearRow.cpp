#include "mobile/editor/versions/FileHistoryClearRow.h"

#include "data/editor/EditorFlow.h"
#include "data/editor/FileHistory.h"
#include "l10n/EditorTexts.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneToast.h"

#include <QVBoxLayout>

namespace mobile {

FileHistoryClearRow::FileHistoryClearRow(QString language, editor::FileHistory *history, QWidget *parent)
    : QWidget(parent), _language(std::move(language)), _history(history ? history : &editor::FileHistory::shared())
{
    setObjectName(QStringLiteral("file-history-row"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    rebuild();
    connect(_history, &editor::FileHistory::changed, this, [this] { read(); });
    read();
}

QCoro::Task<void> FileHistoryClearRow::read()
{
    QPointer<FileHistoryClearRow> self(this);
    try {
        auto reading = _history->usage();
        const editor::FileHistory::Usage usage = co_await std::move(reading);
        if (!self) co_return;
        _usage = Usage{usage.bytes, usage.count};
    } catch (const std::exception &) {
        // The row keeps what it showed.
        co_return;
    }
    rebuild();
    emit usageRead();
}

void FileHistoryClearRow::rebuild()
{
    const editor::ET et(_language);
    ActionRow::Options options;
    options.destructive = true;
    options.key = QStringLiteral("file-history-clear");
    const bool any = _usage && _usage->count > 0;
    if (any)
        options.detail = et.t(QStringLiteral("settingsUsage"),
                              {{QStringLiteral("n"), QString::number(_usage->count)},
                               {QStringLiteral("size"), editor::editorSize(_usage->bytes)}});
    std::function<void()> action;
    if (any) action = [this] { clear(); };
    delete _row;
    _row = new ActionRow(et.t(QStringLiteral("settingsClear")), std::move(action), options);
    _row->setObjectName(QStringLiteral("file-history-clear"));
    layout()->addWidget(_row);
}

QCoro::Task<void> FileHistoryClearRow::clear()
{
    QPointer<FileHistoryClearRow> self(this);
    const editor::ET et(_language);
    SheetAction confirm;
    confirm.label = et.t(QStringLiteral("settingsClear"));
    confirm.danger = true;
    confirm.value = true;
    confirm.key = QStringLiteral("file-history-clear-confirm");
    std::vector<SheetAction> actions{confirm};
    const QString title = et.t(QStringLiteral("clearTitle"));
    const QString message = et.t(QStringLiteral("clearText"));
    auto asking = PhoneDialogs::chooseAction(this, actions, title, message);
    const QVariant chosen = co_await std::move(asking);
    if (!self || !chosen.toBool()) co_return;
    auto clearing = _history->clear();
    co_await std::move(clearing);
    if (!self) co_return;
    ToastRequest toast;
    toast.text = et.t(QStringLiteral("cleared"));
    PhoneToast::show(this, toast);
}

} // namespace mobile
