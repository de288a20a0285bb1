// The tunnels' interface has no code of its own; its meta-object is built with this file.
#include "app/sessions/VaultTunnels.h"
