// A server as one side of a transfer.

#include "zelvik/sftp/TransferSide.h"

namespace zelvik::sftp {

std::unique_ptr<FileSide> remoteSide(uint64_t)
{
    throw std::runtime_error("transfers with a server are not available in this build yet");
}

} // namespace zelvik::sftp
