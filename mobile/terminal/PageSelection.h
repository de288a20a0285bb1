#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace terminal {
class TerminalView;
}

namespace mobile::term {

class PageChrome;

// The text actions over a finished selection on the phone terminal: "Copy" and "Hide this value"
// while text is selected, then "Paste", "Line" and "Select all". It sits 24 above the point, or
// 24 below when there is no room above, and stays after "Line" and "Select all".
class SelectionToolbar final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> copy, hide, paste, line, selectAll;
    };
    SelectionToolbar(bool selected, const PageChrome &chrome, Actions actions, const QString &language,
                     QWidget *parent);
    // Placed over the point (page coordinates) inside the page.
    void placeAt(QPoint point, QSize page);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _fill, _line;
};

// The clear layer over the whole page while the toolbar is open: every touch stops here, and a tap
// closes the toolbar.
class SelectionCover final : public QWidget {
    Q_OBJECT

public:
    SelectionCover(std::function<void()> onTap, QWidget *parent);

protected:
    bool event(QEvent *event) override;

private:
    std::function<void()> _onTap;
};

} // namespace mobile::term
