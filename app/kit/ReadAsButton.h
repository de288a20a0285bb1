#pragma once

class QString;
class QWidget;

namespace kit {

// Lets a painted widget that acts as a button read as one to a screen reader: the button role,
// and its tooltip as its name when it has no accessible name of its own. Call it in the widget's
// constructor.
void readAsButton(QWidget *widget);
// Lets a painted row or tile of a list read as one list item, named by its item and selected or
// not (its texts inside stay readable too), so that a screen reader finds the row itself and not
// a text elsewhere that says the same (the item's name in the form beside the list).
void readAsListItem(QWidget *widget, const QString &name, bool selected);
// Lets a painted tab read as a page tab, named by its title and selected or not.
void readAsTab(QWidget *widget, const QString &name, bool selected);

} // namespace kit
