#pragma once

// Small pieces the transfer and permission views share.

#include <QVariant>
#include <QWidget>

namespace transfers {

// Closes the modal dialog that holds the widget with a value; nothing outside a dialog.
void closeDialogWith(QWidget *inside, const QVariant &value);

} // namespace transfers
