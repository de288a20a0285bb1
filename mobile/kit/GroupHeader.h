#pragma once

#include "app/kit/AnyIcon.h"
#include "mobile/kit/PhonePress.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QVBoxLayout;
class QVariantAnimation;

namespace mobile {

// The foldable header of a group in grouped lists: a chevron that turns down while open, the
// title, and a count badge; 32 high, one tap target announced as expanding or collapsing.
class GroupHeader final : public PhonePress {
    Q_OBJECT

public:
    GroupHeader(const QString &title, int count, bool collapsed, std::function<void()> onToggle,
                const QString &key = {}, QWidget *parent = nullptr);

    void setCollapsed(bool collapsed);
    void setCount(int count);
    int count() const { return _count; }
    const QString &title() const { return _title; }
    double chevronTurn() const { return _turn; }
    QSize sizeHint() const override { return {320, 32}; }

protected:
    void paintContent(QPainter &painter) override;

private:
    QString _title;
    int _count;
    bool _collapsed;
    double _turn;
    QVariantAnimation *_turning;
};

// The empty state of a list: a large icon, the title, the message and, with an action, a filled
// button as wide as its label.
class EmptyView final : public QWidget {
    Q_OBJECT

public:
    EmptyView(kit::AnyIcon::Source icon, const QString &title, const QString &message, const QString &actionLabel = {},
              std::function<void()> onAction = {}, const QString &actionKey = {}, QWidget *parent = nullptr);
};

// What a list page shows under its scope row: its cards, the empty view of a list with nothing
// in it (with an action to add the first item), or the view of a search that matches nothing.
enum class ListState { none, empty, noMatch, cards };

// Switches a list page between its states. The page's column holds the scope row first, then the
// cards and what shows only beside them; the empty view stands at the top in the scope row's place,
// "nothing matches" under the scope row. Keys "<stem>-empty", "<stem>-empty-add" and
// "<stem>-no-match".
class ListStates final {
public:
    struct Views {
        kit::AnyIcon::Source icon;
        QString emptyTitle, emptyText, emptyAction, noMatch;
        std::function<void()> onAction;
        QString keyStem;
        QString actionKey; // the empty view's action; empty: "<stem>-empty-add"
    };

    ListStates(QVBoxLayout *column, QWidget *scopeRow, std::vector<QWidget *> withCards);
    // The views are made only when the state changes, so views() is asked for only then.
    void show(ListState state, const std::function<Views()> &views);
    ListState state() const { return _state; }

private:
    QVBoxLayout *_column;
    QWidget *_scopeRow;
    std::vector<QWidget *> _withCards;
    QPointer<QWidget> _view;
    ListState _state = ListState::none;
};

} // namespace mobile
