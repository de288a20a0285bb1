#include "app/keys/ExportDialog.h"

#include "app/keys/service/ExportTargets.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "core_api/ShownText.h"
#include "data/keys/KeyTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace keys {

QCoro::Task<std::shared_ptr<vault::Host>> askExportHost(QWidget *context, const vault::AppData &data, QString language)
{
    using kit::T;
    const KeyTexts t(language);
    auto *content = new QWidget;
    content->setFixedWidth(440);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(kit::dialogMessage(t.t("exportText"), 440));
    kit::Field::Options filterOptions;
    filterOptions.hint = t.t("exportFilter");
    filterOptions.prefixIcon = kit::AnyIcon::Source(kit::QvGlyph::search);
    filterOptions.autofocus = true;
    auto *filter = new kit::Field(filterOptions);
    filter->setObjectName(QStringLiteral("export-filter"));
    column->addWidget(filter);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(280);
    column->addWidget(scroll);

    std::vector<std::shared_ptr<vault::Host>> hosts;
    QPointer<QScrollArea> list(scroll);
    const auto fill = [list, &data, language, &hosts](const QString &text) {
        if (!list) return;
        const KeyTexts texts(language);
        hosts = exportTargets(data, text, language);
        auto *rows = new QWidget;
        auto *rowColumn = new QVBoxLayout(rows);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(0);
        if (hosts.empty()) {
            auto *none = new kit::KitLabel(texts.t("exportNone"), T::font(12.5), &T::textMuted);
            none->setObjectName(QStringLiteral("export-none"));
            rowColumn->addWidget(none);
        }
        for (const auto &host : hosts) {
            kit::DenseRow::Options options;
            const QString id = host->id;
            QPointer<QWidget> at(rows);
            options.onTap = [at, id] {
                if (at) kit::closeDialogWith(at, id);
            };
            auto *row = new kit::DenseRow(
                {{1, new kit::CellText(core::shownFromServer(host->title(language)), kit::CellText::strong)},
                 {1, new kit::CellText(core::shownFromServer(host->address), kit::CellText::muted)}},
                options);
            row->setObjectName(QStringLiteral("export-to-") + host->id);
            // Its cells are painted: a screen reader reads the row by the server's name.
            row->setAccessibleName(core::shownFromServer(host->title(language)));
            rowColumn->addWidget(row);
        }
        rowColumn->addStretch(1);
        list->setWidget(rows);
    };
    fill(QString());
    QObject::connect(filter, &kit::Field::changed, content, fill);
    auto *cancel = new kit::FlatButton(t.t("cancel"), nullptr);
    cancel->setObjectName(QStringLiteral("export-cancel"));
    cancel->setOnPressed([cancel] { kit::closeDialogWith(cancel, QVariant()); });
    auto *card = new kit::DialogCard(t.t("exportTitle"), content, {cancel});
    card->setObjectName(QStringLiteral("export-dialog"));
    kit::ModalOptions options;
    auto dialog = kit::openDialog(context, card, options);
    const std::optional<QVariant> answer = co_await std::move(dialog);
    if (!answer || !answer->isValid()) co_return std::shared_ptr<vault::Host>();
    co_return data.host(answer->toString());
}

} // namespace keys
