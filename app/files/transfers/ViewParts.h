#pragma once

// Small pieces the transfer and permission views share.

#include "app/kit/ModalHost.h"

#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace transfers {

// Shows the card as a modal dialog of the context's window (as kit::openDialog does) and answers
// the value it closes with; none when dismissed, refused, or gone with its window unanswered, so
// the caller never waits for ever.
QCoro::Task<std::optional<QVariant>> openOwnDialog(QWidget *context, QWidget *card, kit::ModalOptions options);

} // namespace transfers
