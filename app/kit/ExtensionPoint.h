#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace kit {

// Which shells must have an extension point filled once the app is joined.
enum class FilledIn { everyShell, desktopShell, phoneShell };

// A feature one area lends another through a small interface with one implementer: the consuming
// area declares the interface and its point, and the implementing area's join provides it. Every
// point is listed from the moment the program is loaded, so the joining test names any point that
// no join filled; a point that no area can fill yet says why where it is declared.
class ExtensionPointBase {
public:
    ExtensionPointBase(const ExtensionPointBase &) = delete;
    ExtensionPointBase &operator=(const ExtensionPointBase &) = delete;

    const char *name() const { return _name; }
    FilledIn filledIn() const { return _filledIn; }
    // Why no area fills the point yet, or null when one must.
    const char *gap() const { return _gap; }
    virtual bool filled() const = 0;

    // The points of this copy of the libraries that hold them, in no set order.
    static const std::vector<const ExtensionPointBase *> &all();

protected:
    ExtensionPointBase(const char *name, FilledIn filledIn, const char *gap);
    ~ExtensionPointBase();

private:
    const char *_name;
    FilledIn _filledIn;
    const char *_gap;
};

// Declared in the consumer's source at namespace scope (not as a function's static, which would
// be listed only once used) and handed out by a function of its header.
template<class Interface> class ExtensionPoint final : public ExtensionPointBase {
public:
    explicit ExtensionPoint(const char *name, FilledIn filledIn = FilledIn::everyShell, const char *gap = nullptr)
        : ExtensionPointBase(name, filledIn, gap)
    { }

    // The join's implementation, kept for the rest of the program; a test puts its own in place and
    // gives back the one it was handed.
    std::unique_ptr<Interface> provide(std::unique_ptr<Interface> implementation)
    {
        return std::exchange(_implementation, std::move(implementation));
    }
    template<class Implementation, class... Args> Implementation &provide(Args &&...args)
    {
        auto made = std::make_unique<Implementation>(std::forward<Args>(args)...);
        Implementation &kept = *made;
        _implementation = std::move(made);
        return kept;
    }

    // The implementation, or null while no area fills the point: the consumer then leaves the
    // feature out (and the joining test says which point is unfilled).
    Interface *get() const { return _implementation.get(); }
    bool filled() const override { return _implementation != nullptr; }

private:
    std::unique_ptr<Interface> _implementation;
};

} // namespace kit
