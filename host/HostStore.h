#pragma once

#include <QString>

#include <memory>

class QSettings;

namespace host {

// Where the host keeps its few settings (appearance, crash collection) and files: the
// application-support folder, or the folder that QUORVANE_APP_SUPPORT names for tests.
class HostStore final {
public:
    static QString supportFolder();
    // `host.ini` in the support folder, written owner-only.
    static std::unique_ptr<QSettings> settings();
};

} // namespace host
