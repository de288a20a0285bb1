// The forms tools/list-hook-slots.py reads; listed.txt is what it must find here.
#pragma once

#include <functional>

namespace one::two {

// A comment's std::function<void()> commented; is no slot.
struct PageHooks {
    std::function<void()> open;
    std::function<int(const QString &text, int count)> withDefault = [](const QString &, int) {
        const char *brace = "{ ; }";
        return brace[0] == '{' ? 1 : 0;
    };
    std::function<void()> first, second;
    bool plain = false;
    int counted() const { return open ? 1 : 0; }
    std::function<QWidget *(int)> afterBody{};
};
PageHooks &pageHooks();

// No accessor: made per screen, not process-wide.
struct PerScreen {
    std::function<void()> tapped;
};
PerScreen &screenHooks(int screen);

using Check = std::function<bool()>;
Check &lockCheck();
inline std::function<void()> observer;

class Service final : public QObject {
    Q_OBJECT

public:
    struct Prompts {
        std::function<void(QWidget *)> ask;
    };
    static Prompts &prompts();
    static std::function<QString()> language;
    std::function<void()> perInstance;

private:
    static Prompts &hidden();
    std::function<void()> kept;
};

class Registry {
public:
    static Registry &instance();
    std::function<void()> added;

private:
    std::function<void()> own;
};

} // namespace one::two
