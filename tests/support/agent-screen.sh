#!/bin/sh
# Prints one screen of an AI coding agent in the manner of its tool, written for the tests (not
# taken from the tools), after clearing the terminal: tests run it in a real shell and read what
# the terminal shows. "status-…" screens also report the program's own status through the
# program-status sequence; "status-clear" clears it.
#   agent-screen.sh NAME
set -eu
clear_screen() { printf '\033[H\033[2J'; }
# Prints a line on the screen's last row, where the tools draw their footers.
footer() {
  rows=$(stty size 2>/dev/null | cut -d' ' -f1)
  printf '\033[%s;1H%s' "${rows:-24}" "$1"
}
case "${1:-}" in
  gemini-working)
    clear_screen
    printf '%s\n' '✦ I will look at the failing test first.' '' \
      '⠏ Reading the test (esc to cancel, 8s)' '' \
      '~/src/app (main*)      no sandbox      gemini-2.5-pro (97% context left)'
    ;;
  codex-approval)
    clear_screen
    printf '%s\n' '>_ OpenAI Codex (v0.46.0)' '' 'Would you like to run the following command?' '' \
      '  $ cargo test --workspace' '' '› 1. Yes, proceed' \
      "  2. Yes, and don't ask again for this command" \
      '  3. No, and tell Codex what to do differently'
    ;;
  claude-working)
    clear_screen
    printf '%s\n' ' Welcome to Claude Code' '' '  ⎿  ☒ Read the failing test' '     ☐ Fix the parser' '' \
      '✻ Thinking… (12s · ↓ 1.2k tokens · esc to interrupt)'
    footer '  ⏵⏵ accept edits on (shift+tab to cycle)   Context left until auto-compact: 7%'
    # Back under the working line, so that the shell's prompt scrolls nothing away.
    printf '\033[7;1H'
    ;;
  status-blocked)
    clear_screen
    printf '\033]6973;state=blocked;kind=permission;app=claude;title=Edit%%20main.c;msg=Allow%%20the%%20edit%%3F;progress=40\a'
    printf '%s\n' 'working on main.c'
    ;;
  status-clear)
    printf '\033]6973;\a'
    ;;
  *)
    echo "agent-screen.sh: no screen named '${1:-}'" >&2
    exit 2
    ;;
esac
