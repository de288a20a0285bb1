#include "app/kit/QrMatrix.h"

#include "core_api/modules/Enrol.h"

namespace kit {

wire::QrMatrix qrMatrix(const std::string &text) { return ::core::enrol::qrMatrix(text); }

} // namespace kit
