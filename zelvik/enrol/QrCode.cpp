#include "zelvik/enrol/QrCode.h"

#include <qrencode.h>

#include <cerrno>
#include <memory>

namespace zelvik::enrol {

wire::QrMatrix qrMatrix(std::string_view text)
{
    if (text.empty()) throw QrError("a QR code needs some text");
    errno = 0;
    // Byte mode keeps the text exactly as given (UTF-8), whatever characters it holds.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(text.size()), reinterpret_cast<const unsigned char *>(text.data()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code) {
        if (errno == ERANGE) throw QrError("the text is too long for a QR code");
        throw QrError("the QR code could not be made");
    }
    wire::QrMatrix matrix;
    matrix.size = uint32_t(code->width);
    const std::size_t count = std::size_t(code->width) * std::size_t(code->width);
    matrix.modules.resize(count);
    // libqrencode marks a dark module in the lowest bit of each byte.
    for (std::size_t i = 0; i < count; ++i) matrix.modules[i] = (code->data[i] & 1) != 0;
    return matrix;
}

} // namespace zelvik::enrol
