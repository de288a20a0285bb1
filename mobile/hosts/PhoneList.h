#pragma once

// The pieces the phone's vault lists share (servers, keys, commands, tunnels, workgroups): the
// search strip with the list options button, the options sheet of a list kind, and the cards in
// sections laid out as tiles or rows.

#include "app/kit/RowsModel.h"
#include "data/vault/ListChoices.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/ModelRows.h"

#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QBoxLayout;
class QLineEdit;

namespace mobile::hosts {

// The search field in its frame with the search glyph, and the list options button beside it.
class ListSearchRow final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        QString fieldKey;
        QString placeholder;
        QString optionsKey;
        QString optionsLabel;
        std::function<void()> onOptions;
    };
    explicit ListSearchRow(Options options, QWidget *parent = nullptr);
    QLineEdit *field() const { return _field; }

Q_SIGNALS:
    void changed(const QString &text);

private:
    QLineEdit *_field;
};

// The words of the list options sheet.
struct ListOptionTexts {
    QString title;
    QString view; // the heading of the view rows; empty: none
    QString tiles;
    QString list;
    QString sortBy;
    QString groupBy;
    std::function<QString(vault::ItemSort)> sort;
    std::function<QString(vault::ItemGroupBy)> grouping;

    // The phone lists' own wording.
    static ListOptionTexts of(const QString &language);
};

// The sheet of a list kind: the view, the kind's sorts and groupings (or the given groupings),
// then the extra rows. A view, sort or grouping chosen is kept at once in the device's list
// choices. Answers the value of a chosen extra row, else none. Keys "list-view-tiles",
// "list-view-list", "list-sort-<name>", "list-group-<name>".
QCoro::Task<QVariant> chooseListOptions(QWidget *context, const vault::ListKind &kind, ListOptionTexts texts,
                                        std::vector<SheetAction> extras = {},
                                        std::optional<std::vector<vault::ItemGroupBy>> groupings = std::nullopt);

// How many tiles, 160 wide and 10 apart within 16 at each side, fit a list of that width.
int tileColumns(int width);
// A list of cards in sections, each a header (its title and count; none without a title) over its
// cards as tiles or rows (ModelRows::setCards): the sections are a model of their own, and each
// section's cards another, so a change touches only the sections and cards that differ. A card
// swiped open or held under the finger stays where it is until it lets go (see ModelRows); a
// section's new count changes its header only.
class CardSections final : public QWidget {
    Q_OBJECT

public:
    struct Part {
        QString id;
        QString title;
        QString headerKey;
        QString gridKey;
        std::vector<kit::RowsModel::Row> cards;
    };

    explicit CardSections(ModelRows::Make make, QWidget *parent = nullptr);

    // The sections to show, in order, with their cards, laid out as tiles `columns` across or as rows.
    void setSections(std::vector<Part> parts, bool tiles, int columns);
    kit::RowsModel &sections() { return _sections; }
    kit::RowsModel *cardsOf(const QString &sectionId) const { return _cards.value(sectionId); }
    // The card shown for a row of a section, or null.
    QWidget *card(const QString &sectionId, const QString &id) const;
    // Cards in all sections.
    int cardCount() const;

private:
    struct Head {
        QString title;
        int count = 0;
        QString headerKey;
        QString gridKey;
        bool operator==(const Head &) const = default;
    };

    QWidget *sectionWidget(const kit::RowsModel &sections, int row);
    static void showHead(QWidget *section, const Head &head);

    ModelRows::Make _make;
    kit::RowsModel _sections;
    QHash<QString, kit::RowsModel *> _cards;
    QHash<QString, QPointer<ModelRows>> _grids;
    bool _tiles = false;
    int _columns = 1;
};

// Deletes the widgets a layout holds, later, and its items now.
void clearRows(QBoxLayout *layout);

} // namespace mobile::hosts
