#pragma once

#include "app/kit/AnyIcon.h"
#include "mobile/kit/PhonePress.h"

#include <QVariant>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

namespace mobile {

// One row of an action sheet; choosing it closes the sheet with value.
struct SheetAction {
    QString label;
    std::optional<QString> detail;
    // Set: the row opens a new section; a non-empty text is shown as its heading.
    std::optional<QString> section;
    bool checked = false;
    std::optional<QString> note;
    bool bold = false;
    QVariant value;
    bool danger = false;
    QString key;
    std::optional<kit::AnyIcon::Source> icon;
};

// A row that closes the sheet with `value`, named `key` for tests.
SheetAction sheetRow(const QString &label, const QString &value, const QString &key,
                     std::optional<kit::AnyIcon::Source> icon = std::nullopt, bool danger = false);

// Titled groups of actions as one list for the sheet: empty groups are dropped, and the first
// action of each group carries the group's title as its section, except in the first group when
// its title is empty.
std::vector<SheetAction> groupedSheet(const std::vector<std::pair<QString, std::vector<SheetAction>>> &groups);

// The view of one SheetAction: at least 54 high (64 with a detail); with icons in the sheet a 58
// wide icon slot, the texts, the note and the check mark; without, the label centred.
class ActionSheetRow final : public PhonePress {
    Q_OBJECT

public:
    ActionSheetRow(SheetAction action, bool anyIcon, QWidget *parent = nullptr);
    const SheetAction &action() const { return _action; }
    QSize sizeHint() const override;
    // The rectangle of the check mark, of the note and of the detail (empty when absent).
    QRectF checkRect() const;

protected:
    void paintContent(QPainter &painter) override;

private:
    SheetAction _action;
    bool _anyIcon;
};

// The bottom action sheet: on a raised rounded card the optional header (title, message), the
// rows with their separators and section bands, scrolling when they do not fit; 8 below, the
// separate "Cancel" row. A row plays the medium haptic when dangerous, else the selection
// haptic, and closes with its value; Cancel closes with none and plays nothing.
class ActionSheet final : public QWidget {
    Q_OBJECT

public:
    ActionSheet(std::vector<SheetAction> actions, const QString &title = {}, const QString &message = {},
                QWidget *parent = nullptr);

    void close(const QVariant &value = {});
    QWidget *header() const { return _header; }
    QWidget *cancelRow() const { return _cancel; }
    std::vector<ActionSheetRow *> rows() const { return _rows; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void closed(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *_group = nullptr;
    QWidget *_list = nullptr;
    QWidget *_header = nullptr;
    QWidget *_cancel = nullptr;
    std::vector<ActionSheetRow *> _rows;
    bool _closed = false;
};

} // namespace mobile
