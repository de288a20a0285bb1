#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QVariantAnimation;
class QVBoxLayout;

namespace mobile {

// An inset group of rows with a small header above and a note below: the rows on the cell
// colour with corners of 10, 16 in from each side, hairline dividers between them starting 14 +
// dividerInset from the start. Collapsing animates the group away over 240 ms (no time under
// reduced motion) and keeps header and footer.
class Section final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        QString header;
        QWidget *headerView = nullptr;
        QString footer;
        QString info;
        int dividerInset = 2;
        bool footerIsError = false;
        bool collapsed = false;
    };

    Section(std::vector<QWidget *> children, Options options, QWidget *parent = nullptr);

    void setCollapsed(bool collapsed);
    // The note below the rows, changed in place; an empty one hides it.
    void setFooter(const QString &text, bool isError);
    bool collapsed() const { return _options.collapsed; }
    QWidget *head() const { return _head; }
    QWidget *group() const { return _group; }
    QWidget *footer() const { return _footer; }
    int dividerStart() const { return 14 + _options.dividerInset; }
    // The group's height as shown now (animated while collapsing).
    int groupHeight() const;

private:
    void addFooter();
    Options _options;
    QWidget *_head = nullptr;
    QWidget *_group = nullptr;
    QWidget *_clip = nullptr;
    QWidget *_footer = nullptr;
    QVariantAnimation *_size = nullptr;
};

} // namespace mobile
