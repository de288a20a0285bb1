#pragma once

#include "assist/CommandAssistant.h"
#include "assist/CommandIndex.h"
#include "assist/TldrIndex.h"

#include <QByteArray>
#include <QFuture>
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

// The command index on a worker; none (and a warning) when its asset is missing or malformed.
QFuture<std::shared_ptr<const CommandIndex>> loadCommandIndex(AssetBytes assets);

// The line has the signature of one of the examples on its program's page.
bool matchesExample(const QString &command, const TldrIndex &index, const CommandIndex &commands,
                    const QString &platform, const QString &system, const QString &language);

// The share of the request's word groups that an example covers, from 0 to 1.
double relevance(const QString &request, const TldrExample &example);

// Whether a row does what the request asks when it asks to delete, stop or change something: its
// command is one the danger rules flag, or its text names the asked action (a word of the request
// or its synonym). A request that asks for no such action is answered by every row.
bool doesWhatIsAsked(const QString &request, const QString &text, const QString &command, bool windows);

// The library of the example pages: relevant examples of the server's platform, the well-known
// programs first, as suggestions. Its indexes are loaded once per language for the process.
AssistLibrary exampleLibrary(AssetBytes assets = bundledAssets());

} // namespace assist
