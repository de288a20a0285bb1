#pragma once

#include "core_api/wire/records/EnrolRecords.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace zelvik::enrol {

// A text that no QR code can hold (too long for version 40 at the chosen level).
class QrError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The module matrix of the text as a QR code (ISO/IEC 18004) in byte mode, error correction
// level M, the smallest version that holds it, the encoder's best mask. The matrix has no quiet
// zone: its side is 17 + 4 * version modules; the view draws the four-module quiet zone.
wire::QrMatrix qrMatrix(std::string_view text);

} // namespace zelvik::enrol
