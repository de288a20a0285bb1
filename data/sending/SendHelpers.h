#pragma once

// What the desktop and phone send screens, the key prompts and the people pages share: a
// sender's name as shown, the address check of the recipient field, what a selection sends, and
// the sentences of failed send operations.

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

// The sender's name, or the address when the name is blank, cleaned and in quotes, with the
// address after it when a name was given: the name alone is the sender's own choice.
QString senderName(const wire::IncomingSendItem &item);
// The sender's name alone (or the address when the name is blank), cleaned and in quotes: the
// phone's first name for the group a copy goes to.
QString senderLabel(const wire::IncomingSendItem &item);
bool looksLikeEmail(const QString &text);
// "a copy of 3 servers, 1 group": counted from the package the selection makes.
QString sendWhat(const ST &texts, const vault::AppData &data, const vault::TransferSelection &selection);
// The second "|"-separated field of a failure's text.
std::optional<QString> sendErrorCode(const std::exception &error);
bool isFormatError(const std::exception &error);
QString sendErrorText(const QString &language, const std::exception &error);
QString sendErrorText(const QString &language, const QString &error);
QString sendOpenErrorText(const QString &language, const std::exception &error, const QString &name);

} // namespace sending
