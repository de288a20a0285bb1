#include "app/shell/views/ShortcutList.h"

#include "l10n/gen/Texts.h"

namespace shell {

std::vector<std::pair<QString, QString>> shortcutList(const QString &language)
{
    const l10n::SettingsTexts t(language);
    return {
        {QStringLiteral("Ctrl+Shift+K"), t.scPalette()},
        {QStringLiteral("Ctrl+Shift+J"), t.scAsk()},
        {QStringLiteral("Ctrl+Alt+Shift+L"), t.scLock()},
        {QStringLiteral("Ctrl+Alt+Shift+N"), t.scNewServer()},
        {QStringLiteral("Ctrl+Shift+T"), t.scNewTab()},
        {QStringLiteral("Ctrl+Alt+Shift+T"), t.scReopen()},
        {QStringLiteral("Ctrl+Shift+L"), t.scLocal()},
        {QStringLiteral("Ctrl+Shift+N"), t.scNewWindow()},
        {QStringLiteral("Ctrl+Shift+W"), t.scClose()},
        {QStringLiteral("Ctrl+Shift+D"), t.scSplitSide()},
        {QStringLiteral("Ctrl+Alt+Shift+D"), t.scSplitDown()},
        {QStringLiteral("Ctrl+Alt+1-4"), t.scLayout()},
        {QStringLiteral("Ctrl+Alt+←↑→↓"), t.scNextPane()},
        {QStringLiteral("Ctrl+Shift+↩"), t.scFocusPane()},
        {QStringLiteral("Ctrl+Shift+G"), t.scTile()},
        {QStringLiteral("Ctrl+Shift+I"), t.scTypeAll()},
        {QStringLiteral("Ctrl+Shift+F"), t.scFind()},
        {QStringLiteral("Ctrl+Shift+Y"), t.scHistory()},
        {QStringLiteral("Ctrl+."), t.scSidePanel()},
        {QStringLiteral("Ctrl++ Ctrl+- Ctrl+0"), t.scTextSize()},
        {QStringLiteral("Ctrl+Tab Ctrl+Shift+Tab"), t.scNextPrevious()},
        {QStringLiteral("Alt+1-9"), t.scSessions()},
        {QStringLiteral("Ctrl+,"), t.scSettings()},
    };
}

} // namespace shell
