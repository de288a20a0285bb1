#include "zelvik/imports/ImportOps.h"

#include "zelvik/Implement.h"
#include "zelvik/imports/CsvImport.h"
#include "zelvik/imports/ImportText.h"
#include "zelvik/imports/PuttyImport.h"
#include "zelvik/imports/SshConfig.h"

#include "core_api/wire/ops/ToolsOps.h"

namespace zelvik::imports {

// Every reader builds its whole result before answering, so a file that fails part way returns
// an error and no hosts: the app never gets half an import to write.
void implementImportOperations(Dispatcher &d)
{
    namespace op = ::wire::ops::tools;
    implement<op::ImportSshConfig>(d,
                                   [](TypedReply<wire::ImportResult> reply, const std::optional<std::string> &given) {
                                       const std::filesystem::path path = given && !given->empty()
                                           ? expandHome(*given)
                                           : std::filesystem::path(homeFolder()) / ".ssh" / "config";
                                       try {
                                           reply.ok(importSshConfig(path, ConfigContext::ofThisProcess()));
                                       } catch (const std::exception &e) {
                                           reply.fail(shownText(e.what()));
                                       }
                                   });
    implement<op::ImportCsv>(d, [](TypedReply<wire::ImportResult> reply, const std::string &text) {
        try {
            reply.ok(importCsv(text));
        } catch (const std::exception &e) {
            reply.fail(shownText(e.what()));
        }
    });
    implement<op::ImportPuttyReg>(d, [](TypedReply<wire::PuttyImport> reply, const std::string &path) {
        try {
            const std::filesystem::path file = expandHome(path);
            const std::string bytes = readBoundedFile(file, kMostRegBytes, "a registry export");
            try {
                reply.ok(importPuttyReg(bytes));
            } catch (const ImportError &e) {
                reply.fail(shownText(file.string() + ": " + e.what()));
            }
        } catch (const std::exception &e) {
            reply.fail(shownText(e.what()));
        }
    });
}

} // namespace zelvik::imports
