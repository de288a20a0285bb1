#pragma once

// The fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) caught once, on a stack of their
// own so that a stack overflow can still be reported, and the process then ended by the same
// signal: the app's crash reporter and the test programs' both.

#include <csignal>
#include <initializer_list>

#include <execinfo.h>

namespace host {

using FatalSignalHandler = void (*)(int signal, siginfo_t *info, void *context);

inline void catchFatalSignals(FatalSignalHandler handler)
{
    // backtrace() loads its unwinder on first use, which allocates: now, not inside a signal.
    void *prime[1];
    backtrace(prime, 1);
    static char alternate[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternate;
    stack.ss_size = sizeof alternate;
    sigaltstack(&stack, nullptr);
    struct sigaction action { };
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(signal, &action, nullptr);
}

// From inside the handler: the signal does what it would have done without one.
inline void dieOfSignal(int signal)
{
    struct sigaction fallback { };
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

} // namespace host
