#pragma once

#include "app/kit/Inspector.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace snippets {

// Holds a list page's empty state in the part of the list that an open inspector leaves free (the
// inspector lies over the list's right part), so that none of its text is under the inspector.
class BesideInspector final : public QWidget {
public:
    BesideInspector(kit::WithInspector *with, QWidget *content) : _with(with)
    {
        setObjectName(QStringLiteral("beside-inspector"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(content);
        refresh();
    }
    void refresh()
    {
        int covered = 0;
        if (_with && !_with->narrow())
            if (kit::Inspector *inspector = _with->inspector(); inspector && _with->shown())
                covered = int(inspector->shownWidth());
        layout()->setContentsMargins(0, 0, std::max(0, covered), 0);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        refresh();
        QWidget::resizeEvent(event);
    }

private:
    QPointer<kit::WithInspector> _with;
};

} // namespace snippets
