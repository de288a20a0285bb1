#pragma once

// Keeps the stats page's widgets across passes: each pass builds its blocks afresh off-screen, and
// a block shown already takes the fresh one's texts, colours, bars and graph in place when both are
// made of the same widgets; only a block whose make-up changed is swapped. Focus, hover and the
// page's scroll stay with the widgets that stay.

#include <QString>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace stats {

// Brings `shown` to what `fresh` shows when the two are made of the same widgets, in the same
// order, with the same names and enabled states; false (and `shown` untouched) otherwise.
bool takeFigures(QWidget *shown, const QWidget *fresh);

// A column of blocks found by key, each with the room left under it.
class BlockColumn final : public QWidget {
    Q_OBJECT

public:
    struct Block {
        QString key;
        QWidget *fresh = nullptr; // none: the block is not shown this pass
        int spaceAfter = 0;
    };

    explicit BlockColumn(QWidget *parent = nullptr);

    // The blocks of this pass, in order: kept ones take the fresh figures (the fresh widget goes),
    // new ones are shown, and those missing go. Takes the fresh widgets over.
    void set(std::vector<Block> blocks);
    QWidget *block(const QString &key) const;

private:
    QVBoxLayout *_column;
    std::vector<std::pair<QString, QWidget *>> _shown;
};

} // namespace stats
