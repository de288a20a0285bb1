#include "data/vault/SavedWindow.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace vault {

Json SavedFrame::toJson() const
{
    Json json = Json::object();
    json["x"] = std::llround(x);
    json["y"] = std::llround(y);
    json["w"] = std::llround(w);
    json["h"] = std::llround(h);
    if (monitor) json["monitor"] = JsonFields::text(*monitor);
    return json;
}

std::optional<SavedFrame> SavedFrame::fromJson(const Json &value)
{
    if (!value.is_object()) return std::nullopt;
    const auto number = [&](const char *key) -> std::optional<double> {
        const Json *v = JsonFields::find(value, key);
        if (!v || !v->is_number()) return std::nullopt;
        return v->get<double>();
    };
    const auto x = number("x"), y = number("y"), w = number("w"), h = number("h");
    if (!x || !y || !w || !h || *w < 100 || *h < 100) return std::nullopt;
    SavedFrame frame{*x, *y, *w, *h, JsonFields::looseString(value, "monitor")};
    return frame;
}

Json SavedTab::toJson(const HostIdWriter &hostIdOf) const
{
    Json json = Json::object();
    if (!title.isEmpty()) json["title"] = JsonFields::text(title);
    if (focus) json["focus"] = true;
    if (kept) json["kept"] = JsonFields::text(*kept);
    json["layout"] = layout.toJson([&](const QString &hostId) {
        Json pane = Json::object();
        pane["host"] = JsonFields::optText(hostIdOf(hostId));
        return pane;
    });
    return json;
}

std::optional<SavedTab> SavedTab::fromJson(const Json &value)
{
    if (!value.is_object()) return std::nullopt;
    const Json *layout = JsonFields::find(value, "layout");
    if (!layout) return std::nullopt;
    auto tree = SplitTree<QString>::fromJson(
        *layout, [](const Json &pane) -> std::optional<QString> { return JsonFields::looseString(pane, "host"); });
    if (!tree) return std::nullopt;
    SavedTab tab;
    tab.layout = std::move(*tree);
    tab.title = JsonFields::looseString(value, "title").value_or(QString());
    tab.focus = JsonFields::isTrue(value, "focus");
    if (const auto kept = JsonFields::looseString(value, "kept"); kept && !kept->isEmpty()) tab.kept = kept;
    return tab;
}

Json SavedWindow::toJson(const SavedTab::HostIdWriter &hostIdOf) const
{
    Json json = Json::object();
    if (frame) json["frame"] = frame->toJson();
    Json list = Json::array();
    for (const SavedTab &tab : tabs) list.push_back(tab.toJson(hostIdOf));
    json["tabs"] = list;
    return json;
}

std::optional<SavedWindow> SavedWindow::fromJson(const Json &value)
{
    const Json *tabs = JsonFields::find(value, "tabs");
    if (!tabs || !tabs->is_array()) return std::nullopt;
    SavedWindow window;
    for (const Json &tab : *tabs)
        if (auto read = SavedTab::fromJson(tab)) window.tabs.push_back(std::move(*read));
    if (window.tabs.empty()) return std::nullopt;
    if (const Json *frame = JsonFields::find(value, "frame")) window.frame = SavedFrame::fromJson(*frame);
    return window;
}

} // namespace vault
