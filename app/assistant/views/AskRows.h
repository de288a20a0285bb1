#pragma once

#include "app/kit/RowsModel.h"
#include "assist/AskController.h"

#include <vector>

class QWidget;

namespace assistant {

// The rows of a list of the answer, each with its line as its value: a list over them keeps the
// widget of every item that shows the same as the answer arrives.
std::vector<kit::RowsModel::Row> askRows(const std::vector<assist::AskLine> &lines);

// Whether a kept row's widget can take the line in place: only its number or its highlight differ.
bool askRowTakes(const assist::AskLine &was, const assist::AskLine &now);

// Gives a row of the answer and its parts the keys of its new number ("ask-row-2",
// "ask-command-2", …): keys follow the place of a row kept while rows fill in before it.
void renumberAskKeys(QWidget *row, int number);

} // namespace assistant
