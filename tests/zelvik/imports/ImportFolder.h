#pragma once

// A folder of a test's own for the files it imports; removed at the end.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace qv::test {

class ImportFolder final {
public:
    ImportFolder()
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-imports-XXXXXX";
        _path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ImportFolder()
    {
        std::error_code ec;
        if (!_path.empty()) std::filesystem::remove_all(_path, ec);
    }
    ImportFolder(const ImportFolder &) = delete;
    ImportFolder &operator=(const ImportFolder &) = delete;

    const std::filesystem::path &path() const { return _path; }
    std::filesystem::path write(const std::string &name, const std::string &bytes) const
    {
        const std::filesystem::path file = _path / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

private:
    std::filesystem::path _path;
};

} // namespace qv::test
