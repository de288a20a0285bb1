#pragma once

#include "mobile/kit/PhonePress.h"
#include "mobile/kit/Ws.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace mobile {
class Tile;
}

namespace mobile::forms {

// A font icon of the phone kit at a size in a role colour.
class PageIcon final : public QWidget {
    Q_OBJECT

public:
    PageIcon(char32_t icon, double size, const RoleColor &colour, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char32_t _icon;
    double _size;
    RoleColor _colour;
};

namespace icons {
constexpr char32_t removeCircle = 0xe15c;
constexpr char32_t addCircle = 0xe147;
constexpr char32_t dragHandle = 0xe25d;
constexpr char32_t key = 0xe73c;
constexpr char32_t person = 0xe853;
constexpr char32_t folder = 0xe2c7;
constexpr char32_t newFolder = 0xe2cc;
constexpr char32_t tray = 0xe156;
constexpr char32_t warning = 0xe000;
constexpr char32_t grid = 0xe9b0;
constexpr char32_t play = 0xe037;
constexpr char32_t server = 0xe875;
constexpr char32_t computer = 0xe30a;
} // namespace icons

// The trailing mark of a choice row: an accent check of 22 when selected, an empty box otherwise.
QWidget *checkMark(bool selected);
// A choice row: the text as title, the check at the end; a tap runs onTap.
Tile *choiceRow(const QString &key, const QString &text, bool selected, std::function<void()> onTap);
// A row with an icon at the start, the text and the check at the end.
Tile *iconChoiceRow(const QString &key, char32_t icon, const RoleColor &iconColour, const QString &text, bool selected,
                    std::function<void()> onTap);

// The add row of the settings pages: a green plus, the label and, when it differs, a detail at
// the end.
class PlusRow final : public PhonePress {
    Q_OBJECT

public:
    PlusRow(const QString &label, const QString &detail, std::function<void()> onTap, const QString &key,
            QWidget *parent = nullptr);
    QSize sizeHint() const override { return {320, 44}; }

protected:
    void paintContent(QPainter &painter) override;

private:
    QString _label;
    QString _detail;
};

// The frame every settings page and picker of the forms shares: the sheet page bar with the title
// and the back label, and one scrolling list of sections that ends with 32 of space. A page builds
// its sections in build(); rebuild() builds them again (after the current event, keeping the
// scroll place and the focused field), so a page may rebuild from a field's own change.
class SettingsPage : public QWidget {
    Q_OBJECT

public:
    SettingsPage(const QString &title, const QString &back, QWidget *parent = nullptr);

    QScrollArea *scroll() const { return _scroll; }
    // Builds the list at once (tests and first show).
    void rebuildNow();
    // Builds the list once the current event is done.
    void rebuild();
    // The field (by its key or its row's key) that takes the focus after the next build.
    void focusAfterBuild(const QString &key) { _focusNext = key; }
    // Closes this page on its navigator.
    void close();

protected:
    virtual std::vector<QWidget *> build() = 0;
    // The bar above the list; none gives the sheet page bar with the title and the back label.
    virtual QWidget *makeBar() { return nullptr; }
    // A fixed bar under the list, or none.
    virtual QWidget *makeFooter() { return nullptr; }
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString _title;
    QString _back;
    QVBoxLayout *_outer = nullptr;
    QScrollArea *_scroll = nullptr;
    QString _focusNext;
    bool _barBuilt = false;
    bool _barPlaced = false;
    bool _built = false;
    bool _rebuildQueued = false;
};

} // namespace mobile::forms
