#pragma once

// The phone terminal page's strip of chips above the key bar: the shell's Tab choices gathered by
// a double tap, a chip that reveals held-back choices, the pane's suggestions, and an offer to
// list the folder of the path being typed. A tap on a chip types its text into the session; a
// long press on the strip opens the page's strip menu. The page places it and decides when.

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace kit {
class ModelColumn;
class RowsModel;
} // namespace kit

namespace terminal {
class TerminalSession;
}
namespace terminal::completion {
class CompletionModel;
}

namespace mobile::assistant {

struct StripColors {
    QColor glass;
    QColor text;
    QColor muted;
    QColor key;
    QColor hairline;
    QColor accent;
};

class SuggestionStrip final : public QWidget {
    Q_OBJECT

public:
    static constexpr int stripHeight = 40;
    static constexpr int chipHeight = 30;
    static constexpr int longPressMs = 500;

    // `model` may be none (the pane has no model): the strip is then empty and 0 high.
    SuggestionStrip(terminal::completion::CompletionModel *model, StripColors colors, std::function<void()> menu,
                    double sideInset, QString language, QWidget *parent = nullptr);

    // The strip's long press: a medium haptic, then the page's strip menu.
    void pressAndHold();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Brings the chips to what the model shows now.
    void refresh();
    QWidget *chip(const kit::RowsModel &rows, int at);

    QPointer<terminal::completion::CompletionModel> _model;
    StripColors _colors;
    std::function<void()> _menu;
    double _inset;
    QString _language;
    QScrollArea *_scroll = nullptr;
    QWidget *_row = nullptr;
    kit::RowsModel *_chipRows = nullptr;
    kit::ModelColumn *_chips = nullptr;
    // What each chip does, by its row's id, as of the last pass.
    QHash<QString, std::function<void()>> _actions;
    class QTimer *_hold = nullptr;
};

} // namespace mobile::assistant
