#include "zelvik/shell/ShellHistoryCollector.h"

#include "zelvik/shell/SecretLineFilter.h"

namespace zelvik::shell {

const std::vector<HistorySource> &ShellHistoryCollector::sources()
{
    static const std::vector<HistorySource> list = {
        {"~/.bash_history", ".bash_history", HistoryFormat::Bash},
        {"~/.zsh_history", ".zsh_history", HistoryFormat::Zsh},
        {"~/.zhistory", ".zhistory", HistoryFormat::Zsh},
        {"~/.local/share/fish/fish_history", ".local/share/fish/fish_history", HistoryFormat::Fish},
    };
    return list;
}

void ShellHistoryCollector::add(const HistorySource &source, std::string_view text)
{
    _files.push_back(source.file);
    for (auto &entry : ShellHistoryParser::parse(source.format, text)) {
        if (SecretLineFilter::looksSecret(entry.text)) ++_leftOut;
        else _items.push_back(std::move(entry));
    }
}

} // namespace zelvik::shell
