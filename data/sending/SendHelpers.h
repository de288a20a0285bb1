#pragma once

// What the desktop and phone send screens, the key prompts and the people pages share: a
// sender's name as shown, the address check of the recipient field, what a selection sends, the
// sentences of failed send operations and the texts of the rows of the sends lists.

#include "core_api/Refusal.h"
#include "core_api/wire/records/SendRecords.h"
#include "data/vault/VaultTransfer.h"

#include <QString>

#include <exception>
#include <optional>

namespace vault {
class AppData;
}

namespace sending {

class ST;
class VT;

// The sender's name, or the address when the name is blank, cleaned and in quotes, with the
// address after it when a name was given: the name alone is the sender's own choice.
QString senderName(const wire::IncomingSendItem &item);
// The sender's name alone (or the address when the name is blank), cleaned and in quotes: the
// phone's first name for the group a copy goes to.
QString senderLabel(const wire::IncomingSendItem &item);
bool looksLikeEmail(const QString &text);
// "a copy of 3 servers, 1 group": counted from the package the selection makes.
QString sendWhat(const ST &texts, const vault::AppData &data, const vault::TransferSelection &selection);
// The code of the refusal a failure is, or none.
std::optional<QString> sendErrorCode(const std::exception &error);
bool isFormatError(const std::exception &error);
QString sendErrorText(const QString &language, const std::exception &error);
QString sendErrorText(const QString &language, const core::Failure &failure);
QString sendOpenErrorText(const QString &language, const std::exception &error, const QString &name);
// The state line of a received copy's row: its status, or while it waits why it cannot be opened
// yet or until when it can.
QString incomingStateLine(const ST &st, const VT &vt, const wire::IncomingSendItem &item);
// The state line of a sent copy's row: the key check it waits for, else its status ("Moved" for
// an accepted move) and while it waits until when.
QString outgoingStateLine(const ST &st, const VT &vt, const wire::OutgoingSendItem &item);
// What a sent copy holds: the labels its note names, else its count of servers.
QString outgoingWhat(const ST &st, const wire::OutgoingSendItem &item);

} // namespace sending
