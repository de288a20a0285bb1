#pragma once

// The page of the learned rules of hiding sensitive data: each rule the core can read, in words,
// with Delete; then "Forget learned rules". A rule whose text the core cannot read is left out
// and kept. Opened from the terminal settings.

#include <QPointer>
#include <QString>
#include <QWidget>

namespace kit {
class RowsModel;
}
namespace mobile {
class ModelSections;
}

namespace sensitive {

class HideSensitive;

class LearnedRulesPage final : public QWidget {
    Q_OBJECT
public:
    LearnedRulesPage(HideSensitive &hide, QString language, QWidget *parent = nullptr);
    // Brings the rows to the rules as they are now.
    void refresh();
    // Asks with an action sheet, then forgets every rule and says so while the page shows.
    void forget();

private:
    QWidget *row(const kit::RowsModel &rows, int at);
    // "Forget learned rules" shows while there are rules.
    void showForget(bool shown);

    QPointer<HideSensitive> _hide;
    QString _language;
    mobile::ModelSections *_rules = nullptr;
    QWidget *_forgetHolder = nullptr;
    QPointer<QWidget> _forget;
};

} // namespace sensitive
