#pragma once

#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

namespace mobile {

class Section;

// One choice of an options page.
struct Option {
    QVariant value;
    QString label;
    QWidget *leading = nullptr;
    QString key;
};

// The page that picks one value from a list: a bar with the title (the sheet's back and Done
// where the sheet frame gives them), one tile per option with a check on the selected one, in one
// section with the footer. A tap plays the selection haptic, hands the value to onPick and closes
// the page on its navigator; the caller's state changes the selection.
class OptionsPage final : public QWidget {
    Q_OBJECT

public:
    OptionsPage(const QString &title, const QVariant &selected, std::vector<Option> options,
                std::function<void(const QVariant &)> onPick, const QString &back = {}, const QString &footer = {},
                QWidget *parent = nullptr);

    Section *section() const { return _section; }
    std::vector<QWidget *> tiles() const { return _tiles; }
    // The index of the option that carries the check, or -1.
    int checkedIndex() const { return _checked; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString _title;
    QString _back;
    Section *_section = nullptr;
    std::vector<QWidget *> _tiles;
    int _checked = -1;
    bool _barBuilt = false;
};

} // namespace mobile
