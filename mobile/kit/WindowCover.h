#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace mobile {

// A full-window page over everything a window shows (the phone's full-screen dialog route, the
// desktop's page over the main window): it fills the window in the page colour, follows its size,
// stays above the window's other children, and takes no Escape. It lives on while what lies under
// it is replaced (an open vault swapped for another), and deletes itself once finished.
class WindowCover final : public QWidget {
    Q_OBJECT

public:
    // Opens `page` over `window` (its top-level window); the cover takes ownership.
    static WindowCover *open(QWidget *window, QWidget *page);
    // A cover that goes with its window still tells that it finished.
    ~WindowCover() override;
    // The cover a page lies in, or none.
    static WindowCover *of(const QWidget *page);
    // Brings the open covers of `window` back above its other children (after the window put a
    // new view in place).
    static void raiseOver(QWidget *window);

    QWidget *page() const { return _page; }
    // Closes with a value; later calls do nothing.
    void finish(const QVariant &value = {});
    bool isFinished() const { return _finished; }

Q_SIGNALS:
    void finished(const QVariant &value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    WindowCover(QWidget *window, QWidget *page);

    QPointer<QWidget> _page;
    bool _finished = false;
};

} // namespace mobile
