#pragma once

// The QR code of a text as the core encodes it (libqrencode); QrCodeView draws it. Fails with the
// core's message when the text does not fit a code.

#include "core_api/wire/records/EnrolRecords.h"

#include <string>

namespace kit {

wire::QrMatrix qrMatrix(const std::string &text);

} // namespace kit
