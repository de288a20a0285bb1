#pragma once

// The desktop's choice of a rule to learn: the title, a short text and one row per candidate,
// the first chosen at first. Save and Enter give the chosen row's rule, Cancel and Escape none.

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace sensitive {

struct TeachChoice {
    QString label;
    QString rule;
};

class TeachChoices final : public QWidget {
    Q_OBJECT

public:
    TeachChoices(const QString &text, std::vector<TeachChoice> choices, QWidget *parent = nullptr);
    int chosen() const { return _chosen; }
    void choose(int index);
    QString chosenRule() const;

private:
    std::vector<TeachChoice> _choices;
    std::vector<QWidget *> _rows;
    int _chosen = 0;
};

// The dialog over `context`; the chosen rule's text, or none.
QCoro::Task<std::optional<QString>> chooseRule(QWidget *context, const QString &title, const QString &text,
                                               std::vector<TeachChoice> choices);

} // namespace sensitive
