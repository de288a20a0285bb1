#pragma once

#include "assist/CommandAssistant.h"
#include "assist/TldrIndex.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace assist {

// Reads one asset by name ("tldr-en.json.gz"); none when it is not there.
using AssetBytes = std::function<std::optional<QByteArray>(const QString &name)>;
// The app's own assets, compiled into the program.
AssetBytes bundledAssets();

// The example index of a language (English and that language), decoded on a worker. A failed
// load is not kept: the next request loads again.
QCoro::Task<std::shared_ptr<const TldrIndex>> loadTldrIndex(QString language, AssetBytes assets);

// The share of the request's word groups that an example covers, from 0 to 1.
double relevance(const QString &request, const TldrExample &example);

// The library of the example pages: relevant examples of the server's platform, the well-known
// programs first, as suggestions. Its indexes are loaded once per language for the process.
AssistLibrary exampleLibrary(AssetBytes assets = bundledAssets());

} // namespace assist
