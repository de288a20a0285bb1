#include "app/workspace/views/SearchCore.h"

#include "app/sessions/SessionQueries.h"

namespace workspace {

SearchCore &SearchCore::current()
{
    static SearchCore core{[](uint64_t session, const QString &query, bool forward) {
                               return app::SessionQueries::search(session, query, forward);
                           },
                           [](uint64_t session) { app::SessionQueries::clearSearch(session); }};
    return core;
}

} // namespace workspace
