#include "core_api/ZelvikPreload.h"

#include "core_api/ZelvikLibrary.h"

#include <exception>

namespace core {

ZelvikPreload::ZelvikPreload()
    : _opening([] {
          try {
              // The same candidates as the process's bindings. The handle is kept open on
              // purpose: the library stays loaded for the life of the process anyway.
              (void)ZelvikLibrary::open(ZelvikLibrary::defaultCandidates());
          } catch (const std::exception &) {
              // Zelvik::init tries again and reports why nothing opened.
          }
      })
{
}

ZelvikPreload::~ZelvikPreload()
{
    if (_opening.joinable()) _opening.join();
}

} // namespace core
