#include "zelvik/shell/ShellSetupPlans.h"

#include "zelvik/shell/StartupFileBlock.h"

namespace zelvik::shell {

namespace {

// bash 4.4 or later (PS0). PS0 is expanded when a command line is about to run, and never for an
// empty line; the arithmetic subscript sets the flag that lets the next prompt report D only for
// a command that ran. The first prompt command keeps $? for the user's own prompt commands; the
// last one re-adds A and B to a PS1 that a prompt command of the user's may have rebuilt.
constexpr std::string_view bashBody = R"SH(if [[ $- == *i* && ${TERM-} != dumb && -z ${__quorvane_si-} ]]; then
  __quorvane_si=1
  __quorvane_ran=
  __quorvane_precmd() {
    local __quorvane_status=$? LC_ALL=C
    if [[ -n $__quorvane_ran ]]; then
      printf '\e]133;D;%s\a' "$__quorvane_status"
      __quorvane_ran=
    fi
    local path=$PWD url= c i
    for (( i = 0; i < ${#path}; i++ )); do
      c=${path:i:1}
      case $c in
        [-/._~A-Za-z0-9]) url+=$c ;;
        *) printf -v c '%%%02X' "'$c"; url+=$c ;;
      esac
    done
    printf '\e]7;file://%s%s\a' "${HOSTNAME-}" "$url"
    return $__quorvane_status
  }
  __quorvane_ps1() {
    local __quorvane_status=$?
    [[ $PS1 == *'133;A'* ]] || PS1='\[\e]133;A\a\]'$PS1
    [[ $PS1 == *'133;B'* ]] || PS1=$PS1'\[\e]133;B\a\]'
    return $__quorvane_status
  }
  PS0=${PS0-}'${__quorvane_none[__quorvane_ran=1]-}\e]133;C\a'
  PROMPT_COMMAND=__quorvane_precmd$'\n'${PROMPT_COMMAND-}$'\n'__quorvane_ps1
fi
)SH";

// zsh: precmd reports D and the folder first (so $? is the command's), and adds A and B to PS1
// last, after any theme of the user's has built it; preexec reports C.
constexpr std::string_view zshBody = R"SH(if [[ -o interactive && ${TERM-} != dumb && -z ${__quorvane_si-} ]]; then
  typeset -g __quorvane_si=1 __quorvane_ran=
  __quorvane_precmd() {
    local __quorvane_status=$? LC_ALL=C
    if [[ -n $__quorvane_ran ]]; then
      printf '\e]133;D;%s\a' $__quorvane_status
      __quorvane_ran=
    fi
    local url= c i
    for (( i = 1; i <= ${#PWD}; i++ )); do
      c=${PWD[i]}
      case $c in
        ([-/._~A-Za-z0-9]) url+=$c ;;
        (*) printf -v c '%%%02X' "'$c"; url+=$c ;;
      esac
    done
    printf '\e]7;file://%s%s\a' "${HOST-}" "$url"
    return $__quorvane_status
  }
  __quorvane_prompt() {
    [[ $PS1 == *'133;A'* ]] || PS1=$'%{\e]133;A\a%}'$PS1
    [[ $PS1 == *'133;B'* ]] || PS1=$PS1$'%{\e]133;B\a%}'
  }
  __quorvane_preexec() {
    __quorvane_ran=1
    printf '\e]133;C\a'
  }
  precmd_functions=(__quorvane_precmd $precmd_functions __quorvane_prompt)
  preexec_functions+=(__quorvane_preexec)
fi
)SH";

// fish 3: the events fish_preexec and fish_postexec come only for commands that run, with the
// exit status in $status; B follows the user's own prompt, which keeps running unchanged.
// fish 4 marks its prompts itself, so the lines stand aside there.
constexpr std::string_view fishBody =
    R"SH(if status is-interactive; and test "$TERM" != dumb; and not set -q __quorvane_si; and string match -qr '^[0-3]\.' -- $version
    set -g __quorvane_si 1
    function __quorvane_prompt_start --on-event fish_prompt
        printf '\e]7;file://%s%s\a' $hostname (string escape --style=url -- $PWD)
        printf '\e]133;A\a'
    end
    function __quorvane_preexec --on-event fish_preexec
        printf '\e]133;C\a'
    end
    function __quorvane_postexec --on-event fish_postexec
        printf '\e]133;D;%s\a' $status
    end
    functions -q fish_prompt; and functions -c fish_prompt __quorvane_user_prompt
    function fish_prompt
        functions -q __quorvane_user_prompt; and __quorvane_user_prompt
        printf '\e]133;B\a'
    end
end
)SH";

ShellSetup make(std::string shell, std::string homePath, std::string_view body)
{
    ShellSetup s;
    s.shell = std::move(shell);
    s.file = "~/" + homePath;
    s.homePath = std::move(homePath);
    s.backupFile = s.file + std::string(ShellSetupPlans::backupSuffix);
    s.lines = std::string(StartupFileBlock::startMarker) + "\n" +
        "# Marks prompts and commands for Quorvane. Remove the lines from the first to the last marker to undo.\n" +
        std::string(body) + std::string(StartupFileBlock::endMarker) + "\n";
    return s;
}

} // namespace

std::optional<ShellSetup> ShellSetupPlans::find(std::string_view shell)
{
    if (shell == "bash") return make("bash", ".bashrc", bashBody);
    if (shell == "zsh") return make("zsh", ".zshrc", zshBody);
    if (shell == "fish") return make("fish", ".config/fish/config.fish", fishBody);
    return std::nullopt;
}

} // namespace zelvik::shell
