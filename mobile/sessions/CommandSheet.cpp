#include "mobile/sessions/CommandSheet.h"

#include "app/sessions/service/ShellSetup.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneToast.h"
#include "terminal/session/TerminalSession.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace mobile {

namespace {

// Material Icons code points.
constexpr char32_t commandCopyGlyph = 0xe14d;
constexpr char32_t returnIcon = 0xe31b;
constexpr char32_t documentIcon = 0xe873;
constexpr char32_t textCursorIcon = 0xe262;

enum Choice { copyCommand = 1, pasteCommand, copyOutput, selectOutput };

} // namespace

CommandSheetContent commandSheetContent(const QString &language, const std::optional<wire::ShellCommand> &command,
                                        const std::optional<QString> &output)
{
    const auto t = [&](const char *key) { return app::shellText(language, QString::fromLatin1(key)); };
    const app::PromptMarkTexts texts = app::promptMarkTexts(language, command);
    CommandSheetContent out;
    out.title = texts.shown.value_or(t("noCommand"));
    if (command) {
        out.message = texts.summary;
        // The kit's text lays out with QTextLayout, which breaks a line only at a line separator.
        if (!output) out.message += QChar(QChar::LineSeparator) + t("noOutput");
    }
    const auto action = [](QString label, int value, const char *key, char32_t icon) {
        SheetAction a;
        a.label = std::move(label);
        a.value = value;
        a.key = QString::fromLatin1(key);
        a.icon = kit::AnyIcon::Source(icon);
        return a;
    };
    if (texts.shown) {
        out.actions.push_back(action(t("copyCommand"), copyCommand, "mark-copy-command", commandCopyGlyph));
        out.actions.push_back(action(t("pasteCommand"), pasteCommand, "mark-paste-command", returnIcon));
    }
    if (output) {
        out.actions.push_back(action(t("copyOutput"), copyOutput, "mark-copy-output", documentIcon));
        out.actions.push_back(action(t("selectOutput"), selectOutput, "mark-select-output", textCursorIcon));
    }
    return out;
}

QCoro::Task<void> chooseCommandAction(QWidget *context, const QString &language,
                                      std::optional<wire::ShellCommand> command, std::optional<QString> output,
                                      app::PromptMarkActions actions)
{
    CommandSheetContent content = commandSheetContent(language, command, output);
    const QVariant chosen = co_await PhoneDialogs::chooseAction(context, std::move(content.actions), content.title,
                                                                content.message);
    if (!chosen.isValid()) co_return;
    // The raw command is what the shell ran; only its display is cleaned.
    const QString raw = app::promptMarkTexts(language, command).raw;
    switch (chosen.toInt()) {
    case copyCommand:
        if (actions.copy) actions.copy(raw);
        break;
    case pasteCommand:
        if (actions.paste) actions.paste(raw);
        break;
    case copyOutput:
        if (actions.copy) actions.copy(output.value_or(QString()));
        break;
    case selectOutput:
        if (actions.selectOutput) actions.selectOutput();
        break;
    default:
        break;
    }
}

QCoro::Task<void> showCommandSheet(QWidget *context, std::shared_ptr<terminal::TerminalSession> session, int row,
                                   const QString &language)
{
    if (!session) co_return;
    QPointer<QWidget> view(context);
    app::PromptMarkActions actions;
    actions.copy = [view, language](const QString &text) {
        QGuiApplication::clipboard()->setText(text);
        Haptic::success();
        if (!view) return;
        ToastRequest toast;
        toast.text = app::shellText(language, QStringLiteral("copied"));
        PhoneToast::show(view, std::move(toast));
    };
    const std::weak_ptr<terminal::TerminalSession> weak = session;
    actions.paste = [weak](const QString &text) {
        if (const auto s = weak.lock()) s->paste(text);
    };
    actions.selectOutput = [weak, row] {
        if (const auto s = weak.lock()) s->selectCommandOutput(row);
    };
    const auto command = session->commandAt(row);
    const auto output = session->commandOutputAt(row);
    co_await chooseCommandAction(context, language, command, output, std::move(actions));
}

} // namespace mobile
