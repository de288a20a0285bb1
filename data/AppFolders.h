#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace appdata {

// Where the app's folders are. The provider in use can be wrapped (the keychain scope gives
// this copy of the app an application-support folder of its own).
class PathProvider {
public:
    virtual ~PathProvider() = default;
    virtual std::optional<QString> applicationSupport() const = 0;
    virtual QString documents() const = 0;
    virtual QString temporary() const = 0;
    virtual QString downloads() const = 0;
};

// The platform's folders: QStandardPaths, with QUORVANE_APP_SUPPORT naming the
// application-support folder instead (tests and development copies).
class SystemPathProvider final : public PathProvider {
public:
    static constexpr const char *kSupportVariable = "QUORVANE_APP_SUPPORT";
    std::optional<QString> applicationSupport() const override;
    QString documents() const override;
    QString temporary() const override;
    QString downloads() const override;
};

// The application-support folder of the inner provider with the scope appended directly (no
// separator), so a scope "-dev" names a sibling of the normal folder. Other folders unscoped.
class ScopedPathProvider final : public PathProvider {
public:
    ScopedPathProvider(std::shared_ptr<PathProvider> inner, QString scope)
        : _inner(std::move(inner)), _scope(std::move(scope))
    { }
    std::optional<QString> applicationSupport() const override;
    QString documents() const override { return _inner->documents(); }
    QString temporary() const override { return _inner->temporary(); }
    QString downloads() const override { return _inner->downloads(); }

private:
    std::shared_ptr<PathProvider> _inner;
    QString _scope;
};

// The provider of the whole process.
class AppFolders final {
public:
    static std::shared_ptr<PathProvider> provider();
    static void setProvider(std::shared_ptr<PathProvider> provider);
    // The application-support folder; throws std::runtime_error when the platform has none.
    static QString applicationSupport();
    static QString temporary() { return provider()->temporary(); }
};

} // namespace appdata
