#include "tests/support/ProgramSelect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

namespace qv::test {

// Generated with each executable: program name, file below the source folder, pair after pair.
extern const char *const programFiles[];

namespace {

std::string &chosenProgram()
{
    static std::string name;
    return name;
}

// __FILE__ is the path the batch included, possibly behind a folder of the compiler's choosing.
bool sameFile(std::string_view testFile, std::string_view relative)
{
    if (testFile.size() < relative.size() || testFile.substr(testFile.size() - relative.size()) != relative)
        return false;
    return testFile.size() == relative.size() || testFile[testFile.size() - relative.size() - 1] == '/';
}

} // namespace

void takeProgramArgument(int &argc, char **argv)
{
    constexpr std::string_view flag = "--qv-program=";
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i > 0 && arg.substr(0, flag.size()) == flag) {
            chosenProgram() = std::string(arg.substr(flag.size()));
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
}

bool selectProgramTests()
{
    const std::string &program = chosenProgram();
    if (program.empty()) return true;
    std::set<std::string_view> files;
    std::set<std::string_view> allFiles;
    for (const char *const *at = programFiles; *at; at += 2) {
        allFiles.insert(at[1]);
        if (program == at[0]) files.insert(at[1]);
    }
    if (files.empty()) {
        std::fprintf(stderr, "No test program %s in this executable\n", program.c_str());
        return false;
    }
    const auto inAny = [](const std::set<std::string_view> &set, const char *file) {
        for (const auto relative : set)
            if (sameFile(file, relative)) return true;
        return false;
    };
    std::string filter;
    std::string orphans;
    const testing::UnitTest &unit = *testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite &suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo &test = *suite.GetTestInfo(t);
            const std::string name = std::string(suite.name()) + "." + test.name();
            if (inAny(files, test.file())) {
                if (!filter.empty()) filter += ':';
                filter += name;
            } else if (!inAny(allFiles, test.file())) {
                orphans += "  " + name + " (" + test.file() + ")\n";
            }
        }
    }
    if (!orphans.empty()) {
        std::fprintf(stderr, "Tests of no program (their file is not in a qv_add_test list):\n%s", orphans.c_str());
        return false;
    }
    if (filter.empty()) {
        std::fprintf(stderr, "Test program %s has no test\n", program.c_str());
        return false;
    }
    // A filter of the caller's own (running one test by hand) wins.
    if (GTEST_FLAG_GET(filter) == "*") GTEST_FLAG_SET(filter, filter);
    return true;
}

} // namespace qv::test
