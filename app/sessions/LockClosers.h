#pragma once

#include <QObject>

#include <functional>
#include <utility>
#include <vector>

namespace app {

class SessionTabs;

// The views of an open vault that must close before the app locks (an editor that holds secrets
// on screen): each adds a closer while it is shown and removes it when it goes. The root runs them
// all before the vault locks. One lives as long as each open vault (a child of its lifetime).
class LockClosers final : public QObject {
    Q_OBJECT

public:
    static LockClosers &of(SessionTabs &tabs);

    int add(std::function<void()> closer);
    void remove(int id);
    // Runs every closer in the order they were added, over a copy of the set (a closer may remove
    // itself or others).
    void closeAll();

private:
    LockClosers() = default;
    std::vector<std::pair<int, std::function<void()>>> _closers;
    int _next = 1;
};

} // namespace app
