#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace mobile {

// Lets a screen replace the head (bar and large title) of every LargePage below it: the builder
// gets the page's trailing control and search view and returns the head.
class LargePageFrame final : public QWidget {
    Q_OBJECT

public:
    using Builder = std::function<QWidget *(QWidget *trailing, QWidget *search)>;
    explicit LargePageFrame(Builder builder, QWidget *parent = nullptr);
    static LargePageFrame *of(const QWidget *widget);
    QWidget *buildHead(QWidget *trailing, QWidget *search) const { return _builder(trailing, search); }

private:
    Builder _builder;
};

// The scrolling phone page: a bar with the leading and trailing controls, the large title under
// it (shown small in the bar once scrolled away), an optional 44-high search strip, the content,
// and 24 of blank space at the end; on the page colour. Inside a sheet it gets the sheet's back
// and Done buttons as the sheet frame says.
class LargePage final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        QWidget *trailing = nullptr;
        QWidget *leading = nullptr;
        QString back;
        QWidget *search = nullptr;
    };

    LargePage(const QString &title, std::vector<QWidget *> sections, Options options, QWidget *parent = nullptr);

    // Builds the head; called when the page is shown, so it sees the sheet it lies in.
    void build();
    QWidget *doneButton() const { return _done; }
    QWidget *leadingView() const { return _leadingView; }
    QScrollArea *scrollArea() const { return _scroll; }
    bool titleInBar() const { return _titleInBar; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void scrolled(int offset);

    QString _title;
    Options _options;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_column = nullptr;
    QWidget *_bar = nullptr;
    QWidget *_largeTitle = nullptr;
    QWidget *_done = nullptr;
    QWidget *_leadingView = nullptr;
    bool _built = false;
    bool _titleInBar = false;
};

// The scrolling list body of a sheet page, with extra space under the last child.
class SheetList final : public QWidget {
    Q_OBJECT

public:
    SheetList(std::vector<QWidget *> children, int bottom = 0, QWidget *parent = nullptr);
    QScrollArea *scrollArea() const { return _scroll; }

private:
    QScrollArea *_scroll;
};

} // namespace mobile
