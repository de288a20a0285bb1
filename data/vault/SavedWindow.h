#pragma once

#include "data/vault/JsonFields.h"
#include "data/vault/SplitTree.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vault {

// Where a saved window stood, in screen points.
class SavedFrame final {
public:
    double x = 0, y = 0, w = 0, h = 0;
    std::optional<QString> monitor;

    Json toJson() const;
    // None unless x, y, w and h are numbers and neither w nor h is below 100.
    static std::optional<SavedFrame> fromJson(const Json &value);
};

// One saved tab: its split layout of host ids, title, focus and the kept tmux session it resumes.
class SavedTab final {
public:
    SplitTree<QString> layout = SplitTree<QString>::leaf(QString());
    QString title;
    bool focus = false;
    std::optional<QString> kept;

    // Turns a pane's host id into the text written; none writes null.
    using HostIdWriter = std::function<std::optional<QString>(const QString &hostId)>;
    Json toJson(const HostIdWriter &hostIdOf) const;
    static std::optional<SavedTab> fromJson(const Json &value);
};

// One saved window of a workgroup or of the open tabs; never without tabs when read.
class SavedWindow final {
public:
    std::vector<SavedTab> tabs;
    std::optional<SavedFrame> frame;

    Json toJson(const SavedTab::HostIdWriter &hostIdOf) const;
    static std::optional<SavedWindow> fromJson(const Json &value);
};

} // namespace vault
