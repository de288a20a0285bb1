#pragma once

// A temporary folder under /tmp for one test, removed with everything in it afterwards.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace qv::test {

class TempFolder final {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/qv-shell-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("cannot create a temporary folder");
        _path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::string &path() const { return _path; }

    std::string write(const std::string &relative, const std::string &text) const
    {
        const std::filesystem::path file = std::filesystem::path(_path) / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }
    std::string read(const std::string &relative) const
    {
        std::ifstream in(std::filesystem::path(_path) / relative, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

private:
    std::string _path;
};

} // namespace qv::test
