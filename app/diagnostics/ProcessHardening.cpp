#include "app/diagnostics/ProcessHardening.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace diagnostics {

void hardenProcess()
{
    const rlimit noCore{0, 0};
    if (::setrlimit(RLIMIT_CORE, &noCore) != 0)
        throw std::runtime_error(std::string("core files could not be turned off: ") + std::strerror(errno));
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        throw std::runtime_error(std::string("the process could not be made undumpable: ") + std::strerror(errno));
}

} // namespace diagnostics
