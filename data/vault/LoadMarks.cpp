#include "data/vault/LoadMarks.h"

namespace vault {

std::function<void(const char *)> &loadMarks()
{
    static std::function<void(const char *)> hear;
    return hear;
}

} // namespace vault
