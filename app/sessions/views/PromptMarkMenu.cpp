#include "app/sessions/views/PromptMarkMenu.h"

#include "app/kit/KitText.h"
#include "app/kit/T.h"
#include "app/sessions/service/ShellSetup.h"
#include "terminal/session/TerminalSession.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace app {

QMenu *promptMarkMenu(const QString &language, const std::optional<wire::ShellCommand> &command,
                      const std::optional<QString> &output, PromptMarkActions actions, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("prompt-mark-menu"));
    const auto t = [&](const char *key) { return shellText(language, QString::fromLatin1(key)); };
    const PromptMarkTexts texts = promptMarkTexts(language, command);
    const std::optional<QString> &text = texts.shown;

    auto *header = new QWidget;
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(12, 6, 12, 6);
    column->setSpacing(2);
    if (text) {
        // At most two lines, cut with an ellipsis.
        const QFont mono = kit::T::monoFont(12.5, 500);
        const QFontMetrics fm(mono);
        const QStringList lines = text->split(QLatin1Char('\n'));
        QString shown = fm.elidedText(lines.value(0), Qt::ElideRight, 360);
        if (lines.size() > 1)
            shown += QLatin1Char('\n') + fm.elidedText(lines.mid(1).join(QLatin1Char(' ')), Qt::ElideRight, 360);
        auto *label = new kit::KitLabel(shown, mono, &kit::T::text);
        label->setObjectName(QStringLiteral("prompt-mark-command"));
        column->addWidget(label);
    }
    auto *summary = new kit::KitLabel(texts.summary, kit::T::font(12),
                                      texts.failed ? kit::ColourRole(&kit::T::danger)
                                                   : kit::ColourRole(&kit::T::textMuted));
    summary->setObjectName(QStringLiteral("prompt-mark-summary"));
    column->addWidget(summary);
    auto *headerAction = new QWidgetAction(menu);
    headerAction->setDefaultWidget(header);
    headerAction->setEnabled(false);
    menu->addAction(headerAction);
    menu->addSeparator();

    const bool hasText = text.has_value();
    QAction *copyCommand = menu->addAction(t("copyCommand"));
    copyCommand->setData(QStringLiteral("copy-command"));
    copyCommand->setEnabled(hasText);
    QAction *pasteCommand = menu->addAction(t("pasteCommand"));
    pasteCommand->setData(QStringLiteral("paste-command"));
    pasteCommand->setEnabled(hasText);
    QAction *copyOutput = menu->addAction(output ? t("copyOutput") : t("noOutput"));
    copyOutput->setData(QStringLiteral("copy-output"));
    copyOutput->setEnabled(output.has_value());
    QAction *selectOutput = menu->addAction(t("selectOutput"));
    selectOutput->setData(QStringLiteral("select-output"));
    selectOutput->setEnabled(output.has_value());

    // The raw command is pasted and copied as the shell ran it; only its display is cleaned.
    const QString raw = texts.raw;
    QObject::connect(copyCommand, &QAction::triggered, menu, [a = actions, raw] {
        if (a.copy) a.copy(raw);
    });
    QObject::connect(pasteCommand, &QAction::triggered, menu, [a = actions, raw] {
        if (a.paste) a.paste(raw);
    });
    QObject::connect(copyOutput, &QAction::triggered, menu, [a = actions, out = output.value_or(QString())] {
        if (a.copy) a.copy(out);
    });
    QObject::connect(selectOutput, &QAction::triggered, menu, [a = actions] {
        if (a.selectOutput) a.selectOutput();
    });
    return menu;
}

void showPromptMarkMenu(QWidget *context, const std::shared_ptr<terminal::TerminalSession> &session, int row,
                        const QPoint &global, const QString &language, std::function<void(const QString &)> say,
                        std::function<void()> focusPane)
{
    QPointer<QWidget> view(context);
    PromptMarkActions actions;
    actions.copy = [view, say, language](const QString &text) {
        QGuiApplication::clipboard()->setText(text);
        if (view && say) say(shellText(language, QStringLiteral("copied")));
    };
    const std::weak_ptr<terminal::TerminalSession> weak = session;
    actions.paste = [view, weak, focusPane](const QString &text) {
        const auto s = weak.lock();
        if (!view || !s) return;
        s->paste(text);
        if (focusPane) focusPane();
    };
    actions.selectOutput = [view, weak, row, focusPane] {
        const auto s = weak.lock();
        if (!view || !s) return;
        s->selectCommandOutput(row);
        if (focusPane) focusPane();
    };
    QMenu *menu = promptMarkMenu(language, session->commandAt(row), session->commandOutputAt(row), std::move(actions),
                                 context);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(global);
}

} // namespace app
