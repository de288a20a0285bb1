#include "app/files/actions/FileDialogs.h"

#include "app/files/actions/FileListTexts.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "data/editor/TextDocument.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace files {

namespace {

using kit::T;

void dismissFrom(QWidget *inside)
{
    for (QWidget *w = inside; w; w = w->parentWidget())
        if (auto *layer = qobject_cast<kit::ModalLayer *>(w)) {
            for (const auto &route : kit::ModalHost::of(layer)->routes())
                if (route && route->layer() == layer) {
                    route->dismiss();
                    return;
                }
        }
}

} // namespace

QCoro::Task<std::optional<QString>> askFileName(QWidget *context, const QString &language, const QString &title,
                                                const QString &value, QStringList taken, const QString &accept)
{
    const FileListTexts texts(language);
    kit::Field::Options options;
    options.hint = texts.t(QStringLiteral("name"));
    options.value = value;
    options.autofocus = true;
    auto *field = new kit::Field(options);
    field->setObjectName(QStringLiteral("sftp-ask"));
    field->setFixedWidth(360 + 2 * kit::FocusGlow::room);
    auto tryAccept = [field, language, taken](QWidget *from) {
        const QString typed = field->text();
        if (const auto problem = editor::checkNewName(typed, taken)) {
            field->setError(editor::nameProblemText(language, *problem, typed));
            return;
        }
        kit::closeDialogWith(from, typed.trimmed());
    };
    QObject::connect(field, &kit::Field::changed, field, [field] {
        if (!field->error().isEmpty()) field->setError(QString());
    });
    QObject::connect(field, &kit::Field::submitted, field, [field, tryAccept] { tryAccept(field); });
    auto *cancel = new kit::FlatButton(texts.t(QStringLiteral("cancel")), nullptr);
    cancel->setObjectName(QStringLiteral("sftp-ask-cancel"));
    cancel->setOnPressed([cancel] { dismissFrom(cancel); });
    auto *ok = new kit::PrimaryButton(accept.isEmpty() ? texts.t(QStringLiteral("continue")) : accept, nullptr);
    ok->setObjectName(QStringLiteral("sftp-ask-ok"));
    ok->setOnPressed([ok, tryAccept] { tryAccept(ok); });
    std::vector<QWidget *> buttons;
    buttons.push_back(cancel);
    buttons.push_back(ok);
    auto *card = new kit::DialogCard(title, field, buttons);
    const kit::ModalOptions modal;
    auto opening = kit::openDialog(context, card, modal);
    const std::optional<QVariant> answer = co_await std::move(opening);
    if (!answer) co_return std::nullopt;
    co_return answer->toString();
}

QCoro::Task<std::optional<QString>> askFolder(QWidget *context, const QString &language, const QString &title,
                                              const QString &initial, const QString &action)
{
    const FileListTexts texts(language);
    kit::Field::Options options;
    options.value = initial;
    options.autofocus = true;
    options.monospace = true;
    auto *field = new kit::Field(options);
    field->setObjectName(QStringLiteral("files-folder-field"));
    field->setFixedWidth(420 + 2 * kit::FocusGlow::room);
    auto tryAccept = [field](QWidget *from) {
        const QString typed = field->text().trimmed();
        if (typed.isEmpty()) return;
        kit::closeDialogWith(from, typed);
    };
    QObject::connect(field, &kit::Field::submitted, field, [field, tryAccept] { tryAccept(field); });
    auto *cancel = new kit::FlatButton(texts.t(QStringLiteral("cancel")), nullptr);
    cancel->setObjectName(QStringLiteral("files-folder-cancel"));
    cancel->setOnPressed([cancel] { dismissFrom(cancel); });
    auto *ok = new kit::PrimaryButton(action, nullptr);
    ok->setObjectName(QStringLiteral("files-folder-ok"));
    ok->setOnPressed([ok, tryAccept] { tryAccept(ok); });
    std::vector<QWidget *> buttons;
    buttons.push_back(cancel);
    buttons.push_back(ok);
    auto *card = new kit::DialogCard(title, field, buttons);
    const kit::ModalOptions modal;
    auto opening = kit::openDialog(context, card, modal);
    const std::optional<QVariant> answer = co_await std::move(opening);
    if (!answer) co_return std::nullopt;
    co_return answer->toString();
}

QWidget *propertiesCard(const QString &language, const QString &title, const std::vector<PropertyRow> &rows)
{
    const FileListTexts texts(language);
    auto *body = new QWidget;
    auto *grid = new QGridLayout(body);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    grid->setColumnMinimumWidth(1, 300);
    int r = 0;
    for (const PropertyRow &row : rows) {
        auto *label = new kit::KitLabel(row.label, T::font(13), &T::textMuted);
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        auto *value = new kit::KitLabel(row.value, row.mono ? T::monoFont(12.5) : T::font(13), &T::text);
        value->setObjectName(QStringLiteral("file-properties-value-%1").arg(r));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        value->setWordWrap(true);
        value->setMaximumWidth(380);
        grid->addWidget(label, r, 0);
        grid->addWidget(value, r, 1);
        ++r;
    }
    auto *done = new kit::PrimaryButton(texts.t(QStringLiteral("done")), nullptr);
    done->setObjectName(QStringLiteral("file-properties-ok"));
    done->setOnPressed([done] { kit::closeDialogWith(done, true); });
    auto *card = new kit::DialogCard(title, body, {done});
    card->setObjectName(QStringLiteral("file-properties"));
    // The title is the item's name: two lines at most, cut with an ellipsis.
    kit::KitLabel *heading = card->title();
    const QFontMetrics metrics(heading->font());
    const int width = std::max(body->sizeHint().width(), 300);
    heading->setWordWrap(true);
    heading->setMaximumWidth(width);
    heading->setText(metrics.elidedText(title, Qt::ElideRight, width * 2 - metrics.averageCharWidth() * 4));
    heading->setMaximumHeight(metrics.lineSpacing() * 2 + 4);
    return card;
}

QCoro::Task<void> showPropertiesDialog(QWidget *context, const QString &language, const QString &title,
                                       std::vector<PropertyRow> rows)
{
    QWidget *card = propertiesCard(language, title, rows);
    const kit::ModalOptions options;
    auto opening = kit::openDialog(context, card, options);
    co_await std::move(opening);
}

} // namespace files
