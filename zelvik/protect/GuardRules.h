#pragma once

// The pieces of the command guard: findings, the arguments of one command and the rules that
// judge a command, a path or a statement. Internal to the protect area.

#include "zelvik/protect/CommandGuard.h"
#include "zelvik/protect/ShellLine.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::protect::rules {

class Findings final {
public:
    void add(std::string_view code, uint32_t count = 0);
    bool has(std::string_view code) const;
    void replace(std::string_view from, std::string_view to);
    const std::vector<std::pair<std::string, uint32_t>> &items() const { return _items; }

private:
    std::vector<std::pair<std::string, uint32_t>> _items;
};

// The arguments of one command after its wrappers, with the option tests the rules share.
class Args final {
public:
    explicit Args(std::vector<std::string> words) : _w(std::move(words)) { }

    const std::vector<std::string> &words() const { return _w; }
    bool empty() const { return _w.empty(); }
    size_t size() const { return _w.size(); }
    const std::string &operator[](size_t i) const { return _w[i]; }
    // A word equal to one of these.
    bool has(std::initializer_list<std::string_view> words) const;
    // A short option cluster ("-rf") holding `letter`, before "--".
    bool shortFlag(char letter) const;
    // "--name" or "--name=…", before "--".
    bool longFlag(std::string_view name) const;
    // The value of "--name=V", "--name V" or "-x V"; empty when absent.
    std::string value(std::string_view option) const;
    // Words that are not options (all words after "--").
    std::vector<std::string> operands() const;
    // The first word that is not an option: a subcommand.
    std::string first() const;
    // The same, skipping the values of the options named (which take the next word).
    std::string first(std::initializer_list<std::string_view> optionsWithValue) const;
    // Words after the first occurrence of `word`.
    Args after(std::string_view word) const;

private:
    std::vector<std::string> _w;
};

// Paths.
std::string normalPath(std::string_view path);
bool isCriticalPath(std::string_view path);
bool isBlockDevice(std::string_view path);
bool isSshPath(std::string_view path);
// The code for writing to `path` ("" when the path is not special); `truncates` is false for
// appends and in-place edits, which only matter for configuration files.
std::string_view writeCode(std::string_view path, bool truncates);

// Runs the rules of the command `name` with its arguments.
void judgeCommand(std::string_view name, const Args &args, const GuardContext &context, Findings &findings);
// Statement rules that read text rather than shell words: SQL, MongoDB and Redis commands,
// as typed at their prompts or passed to their clients.
void judgeStatements(std::string_view text, Findings &findings);

} // namespace zelvik::protect::rules
