#include "app/sessions/views/HistoryImportDialog.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "core_api/ShownText.h"

#include <QPointer>
#include <QVariant>

#include <exception>

namespace app {

namespace {

kit::DialogCard *importCard(const QString &language)
{
    auto *cancel = new kit::FlatButton(shellText(language, QStringLiteral("cancel")), nullptr);
    cancel->setObjectName(QStringLiteral("shell-import-cancel"));
    auto *go = new kit::PrimaryButton(shellText(language, QStringLiteral("importGo")), nullptr);
    go->setObjectName(QStringLiteral("shell-import-go"));
    auto *card = new kit::DialogCard(shellText(language, QStringLiteral("importTitle")),
                                     kit::dialogMessage(shellText(language, QStringLiteral("importText")), 412),
                                     std::vector<QWidget *>{cancel, go});
    card->setObjectName(QStringLiteral("shell-import-dialog"));
    const auto closeWith = [card](bool value) {
        if (kit::ModalHost *host = kit::ModalHost::of(card))
            for (const auto &route : host->routes())
                if (route && route->content() == card) route->close(value);
    };
    cancel->setOnPressed([closeWith] { closeWith(false); });
    go->setOnPressed([closeWith] { closeWith(true); });
    return card;
}

QString say(const QString &language, const char *key) { return shellText(language, QString::fromLatin1(key)); }

QString failureText(const std::exception &e) { return core::shownError(e); }

} // namespace

QCoro::Task<bool> askImportShellHistory(QWidget *context, const QString &language)
{
    kit::ModalOptions options;
    options.onEnter = [] { return QVariant(true); };
    const auto card = importCard(language);
    const auto answer = co_await kit::openDialog(context, card, options);
    co_return answer && answer->toBool();
}

namespace {

QCoro::Task<void> tellInDialog(QWidget *context, QString title, QString text)
{
    co_await kit::dialogs::tell(context, title, text);
}

QCoro::Task<bool> askInDialog(QWidget *context, QString language)
{
    co_return co_await askImportShellHistory(context, language);
}

} // namespace

HistoryImportLook desktopHistoryImportLook() { return {askInDialog, tellInDialog}; }

QCoro::Task<void> importShellHistoryWith(QWidget *context, HistoryImportAsk ask, HistoryImportLook look)
{
    QPointer<QWidget> view(context);
    const QString title = say(ask.language, "importTitle");
    if (!ask.ssh) {
        auto telling = look.say(context, title, say(ask.language, "sshOnly"));
        co_await telling;
        co_return;
    }
    if (!ask.historyOn) {
        auto telling = look.say(context, title, say(ask.language, "historyOff"));
        co_await telling;
        co_return;
    }
    auto asking = look.confirm(context, ask.language);
    const bool yes = co_await asking;
    if (!yes || !view || !ask.import) co_return;
    QString message;
    try {
        const ShellHistoryResult result = co_await ask.import();
        message = importReport(ask.language, result);
    } catch (const std::exception &e) {
        message = failureText(e);
    }
    if (!view) co_return;
    auto telling = look.say(view, title, message);
    co_await telling;
}

QCoro::Task<void> importShellHistoryAsking(QWidget *context, HistoryImportAsk ask)
{
    HistoryImportLook look = desktopHistoryImportLook();
    auto flow = importShellHistoryWith(context, std::move(ask), std::move(look));
    co_await flow;
}

} // namespace app
