#include "app/files/service/FilesService.h"

#include "core_api/modules/Edit.h"
#include "core_api/modules/Terminal.h"
#include "core_api/modules/Tools.h"

namespace files {

QCoro::Task<std::string> FilesService::home(const Connection &connection) { return core::tools::fsHome(connection); }

QCoro::Task<std::vector<wire::FileItem>> FilesService::list(const Connection &connection, const std::string &folder)
{
    return core::tools::fsList(connection, folder);
}

QCoro::Task<void> FilesService::makeFolder(const Connection &connection, const std::string &path)
{
    return core::tools::fsMkdir(connection, path);
}

QCoro::Task<void> FilesService::rename(const Connection &connection, const std::string &from, const std::string &to)
{
    return core::tools::fsRename(connection, from, to);
}

QCoro::Task<void> FilesService::remove(const Connection &connection, const std::string &path)
{
    return core::tools::fsDelete(connection, path);
}

QCoro::Task<void> FilesService::setMode(const Connection &connection, const std::string &path, uint32_t mode)
{
    return core::tools::fsChmod(connection, path, mode);
}

QCoro::Task<wire::EditFile> FilesService::createFile(const Connection &connection, const std::string &path)
{
    return core::edit::fsCreateFile(connection, path);
}

bool FilesService::onSessionConnection(uint64_t sessionId)
{
    return core::terminal::connectionDetails(sessionId).has_value();
}

uint64_t FilesService::newId() { return core::tools::newToolId(); }

} // namespace files
