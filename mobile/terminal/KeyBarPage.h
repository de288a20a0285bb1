#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace vault {
class AppData;
}

namespace mobile {
class Section;
}

namespace mobile::term {

// A round sign button of the key bar editor: a minus in the danger colour (remove) or a plus in
// the success colour (add).
class SignButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Sign { minus, plus };
    SignButton(Sign sign, std::function<void()> onPressed, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {26, 26}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Sign _sign;
};

class KeyBarPage;

// One key on the bar: remove, its name, and a handle that drags it to another place. Its context
// menu and Alt+Up / Alt+Down move it by one place.
class BarRow final : public QWidget {
    Q_OBJECT
public:
    BarRow(KeyBarPage &page, int index, QString name, QString id, int count, const QString &language,
           QWidget *parent = nullptr);
    int index() const { return _index; }
    const QString &id() const { return _id; }
    // Moves the key by one place in the whole bar (-1 up, +1 down).
    void move(int step);

private:
    KeyBarPage &_page;
    int _index;
    QString _name, _id;
    int _count;
};

// The key bar editor: the keys on the bar in bar order (those with a name), each removable and
// movable, then the keys of the fixed set that are not on the bar, to add at the end. Every edit
// goes through the device choices, which the open terminal pages' bars follow.
class KeyBarPage final : public QWidget {
    Q_OBJECT
public:
    KeyBarPage(vault::AppData *data, QString language, QWidget *parent = nullptr);

    // The ids shown, in bar order: those whose name is not empty.
    static QStringList shownIds(const vault::AppData *data, const QString &language);
    // A row dragged from `from` and dropped before place `before` of the shown list: stores the
    // move in the whole bar (the hidden ids keep their places).
    static void drop(const QStringList &shown, int from, int before);
    // The place of the shown list before which a point at `y` (in the list's coordinates) drops.
    int dropPlace(int y) const;

    void rebuild();
    const std::vector<QPointer<BarRow>> &rows() const { return _rows; }
    QWidget *list() const { return _list; }
    // Called by a row's handle.
    void dragStarted(BarRow *row);
    void dragMoved(int globalY);
    void dragEnded(int globalY);

private:
    QWidget *build();

    QPointer<vault::AppData> _data;
    QString _language;
    QWidget *_body = nullptr;
    QWidget *_list = nullptr;
    std::vector<QPointer<BarRow>> _rows;
    QPointer<BarRow> _dragged;
    QPointer<QWidget> _dropLine;
    QStringList _shown;
};

} // namespace mobile::term
