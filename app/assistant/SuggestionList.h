#pragma once

// The desktop pane's suggestion popup: laid over the terminal view, it follows the text cursor
// and lists the pane's completion model while the user types (history lines, commands, options,
// branches, file and folder names), or offers "Show files here" for a path being typed. The
// terminal view hands it every key first (its key callback); keys it does not use go on to the
// shell unchanged. It paints itself and takes the mouse only over what it shows.

#include <QPointer>
#include <QWidget>

class QKeyEvent;

namespace terminal {
class TerminalView;
}
namespace terminal::completion {
class CompletionModel;
}

namespace assistant {

// The key table: true when the key was used and must not reach the terminal.
// `accepted`, when given, tells whether the key accepted an entry.
bool suggestionKey(terminal::completion::CompletionModel &model, const QKeyEvent &event, bool *accepted = nullptr);

class SuggestionList final : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowHeight = 26;
    static constexpr int footerHeight = 28;
    static constexpr int maxWidth = 560;
    static constexpr int keyHintsUntil = 5;

    SuggestionList(terminal::TerminalView &view, terminal::completion::CompletionModel &model, QString language,
                   QWidget *parent);

    // suggestionsShown: the pane's terminal has focus, shows the live screen, and the model has
    // something to show after the typing pause.
    bool shown() const;
    // Where the popup lies inside this widget; empty while nothing is shown.
    QRect popupRect() const { return _popup; }
    int visibleRows() const { return _rows; }
    bool handleKey(QKeyEvent *event);
    // The area it covers (the terminal's); it places the popup inside.
    void follow();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Layout;
    Layout layout() const;
    void openMenu(QPoint global);
    void accept(int index);
    void askPaths();

    QPointer<terminal::TerminalView> _view;
    QPointer<terminal::completion::CompletionModel> _model;
    QString _language;
    QRect _popup;
    int _rows = 0;
    int _scroll = 0;
    int _hover = -1;
    bool _hoverFolder = false;
};

} // namespace assistant
