#include "app/assistant/views/AskRows.h"

#include <QRegularExpression>
#include <QVariant>
#include <QWidget>

namespace assistant {

std::vector<kit::RowsModel::Row> askRows(const std::vector<assist::AskLine> &lines)
{
    std::vector<kit::RowsModel::Row> rows;
    rows.reserve(lines.size());
    for (const assist::AskLine &line : lines) rows.push_back({line.id, QVariant::fromValue(line)});
    return rows;
}

bool askRowTakes(const assist::AskLine &was, const assist::AskLine &now)
{
    assist::AskLine same = now;
    same.highlighted = was.highlighted;
    return was.showsAs(same);
}

void renumberAskKeys(QWidget *row, int number)
{
    // The slot holders are named by index, which does not move: only numbered keys change.
    static const QRegularExpression numbered(QStringLiteral("^(ask-(?!slot-)[a-z]+-)\\d+$"));
    const QString now = QString::number(number);
    QList<QWidget *> all = row->findChildren<QWidget *>();
    all.prepend(row);
    for (QWidget *widget : all) {
        const QRegularExpressionMatch match = numbered.match(widget->objectName());
        if (match.hasMatch()) widget->setObjectName(match.captured(1) + now);
    }
}

} // namespace assistant
