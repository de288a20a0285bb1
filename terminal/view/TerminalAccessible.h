#pragma once

#include <QAccessibleWidget>

namespace terminal {

class TerminalView;

// What a screen reader reads of a terminal view: the Terminal role and, as its text, the rows
// the screen shows, one line each with their trailing blanks left out. Read-only: the keys go
// through the view as typed.
class TerminalAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TerminalAccessible(TerminalView *view);

    // For QAccessible::installFactory: the interface of a TerminalView, none for anything else.
    static QAccessibleInterface *factory(const QString &className, QObject *object);

    void *interface_cast(QAccessible::InterfaceType type) override;

    // The shown rows, joined by line breaks.
    QString screenText() const;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override;
    void setCursorPosition(int) override { }
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override { return int(screenText().size()); }
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int, int) override { }
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    TerminalView *view() const;
};

} // namespace terminal
