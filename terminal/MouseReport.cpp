#include "terminal/MouseReport.h"

#include <algorithm>

namespace terminal::mouse {

QByteArray encodeReport(int button, int column, int row, bool press, const Modifiers &m, uint32_t modes, bool motion)
{
    const int modifierBits = (m.shift ? 4 : 0) + (m.alt ? 8 : 0) + (m.ctrl ? 16 : 0) + (motion ? 32 : 0);
    if (modes & 0x40) {
        return "\x1b[<" + QByteArray::number(button + modifierBits) + ';' + QByteArray::number(column + 1) + ';' +
            QByteArray::number(row + 1) + (press ? 'M' : 'm');
    }
    const int code = (press ? button : 3) + modifierBits;
    QByteArray bytes("\x1b[M");
    bytes.append(char(code + 32));
    bytes.append(char(std::clamp(column, 0, 222) + 33));
    bytes.append(char(std::clamp(row, 0, 222) + 33));
    return bytes;
}

} // namespace terminal::mouse
