#include "terminal/view/TerminalAccessible.h"

#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"

#include <algorithm>

namespace terminal {

TerminalAccessible::TerminalAccessible(TerminalView *view) : QAccessibleWidget(view, QAccessible::Terminal) { }

QAccessibleInterface *TerminalAccessible::factory(const QString &, QObject *object)
{
    if (auto *view = qobject_cast<TerminalView *>(object)) return new TerminalAccessible(view);
    return nullptr;
}

void *TerminalAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

TerminalView *TerminalAccessible::view() const { return static_cast<TerminalView *>(widget()); }

QString TerminalAccessible::screenText() const
{
    const TerminalSession *session = view()->session();
    if (!session) return {};
    const TerminalRenderer &renderer = session->renderer();
    QStringList lines;
    for (int row = 0; row < renderer.rows(); ++row) {
        QString line = renderer.rowText(row);
        while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
        lines << line;
    }
    while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

void TerminalAccessible::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
}

int TerminalAccessible::cursorPosition() const
{
    const TerminalSession *session = view()->session();
    if (!session) return 0;
    const TerminalRenderer &renderer = session->renderer();
    const QStringList lines = screenText().split(QLatin1Char('\n'));
    int offset = 0;
    for (int row = 0; row < renderer.cursorRow() && row < lines.size(); ++row) offset += int(lines[row].size()) + 1;
    const int column = renderer.cursorRow() < lines.size() ? int(lines[renderer.cursorRow()].size()) : 0;
    return offset + std::min(renderer.cursorCol(), column);
}

QString TerminalAccessible::text(int startOffset, int endOffset) const
{
    const QString all = screenText();
    if (endOffset < 0 || endOffset > all.size()) endOffset = int(all.size());
    startOffset = std::clamp(startOffset, 0, endOffset);
    return all.mid(startOffset, endOffset - startOffset);
}

QRect TerminalAccessible::characterRect(int) const { return {}; }

int TerminalAccessible::offsetAtPoint(const QPoint &) const { return -1; }

QString TerminalAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = offset;
    *endOffset = offset;
    return {};
}

} // namespace terminal
