#pragma once

// The page of the learned rules of hiding sensitive data: each rule the core can read, in words,
// with Delete; then "Forget learned rules". A rule whose text the core cannot read is left out
// and kept. Opened from the terminal settings.

#include <QPointer>
#include <QString>
#include <QWidget>

namespace sensitive {

class HideSensitive;

class LearnedRulesPage final : public QWidget {
    Q_OBJECT
public:
    LearnedRulesPage(HideSensitive &hide, QString language, QWidget *parent = nullptr);
    void rebuild();
    // Asks with an action sheet, then forgets every rule and says so while the page shows.
    void forget();

private:
    QPointer<HideSensitive> _hide;
    QString _language;
    QWidget *_body = nullptr;
};

} // namespace sensitive
