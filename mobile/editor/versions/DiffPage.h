#pragma once

// The phone editor's comparison page, opened by the save flow when the file changed on the server:
// the title over the two sides' labels, then the line differences on a card. Going back (its
// "Cancel") returns to the flow's question; the page has no actions of its own.

#include "data/editor/TextDiff.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

namespace mobile {

class PhoneNavigator;

class DiffPage final : public QWidget {
    Q_OBJECT

public:
    DiffPage(const QString &title, const QString &subtitle, QList<editor::DiffHunk> hunks, const QString &language,
             QWidget *parent = nullptr);

    // Pushes the page on the navigator and completes when it has been closed.
    static QCoro::Task<void> open(PhoneNavigator &navigator, QString title, QString subtitle,
                                  QList<editor::DiffHunk> hunks, QString language);

    const QString &heading() const { return _heading; }

private:
    QString _heading;
};

} // namespace mobile
