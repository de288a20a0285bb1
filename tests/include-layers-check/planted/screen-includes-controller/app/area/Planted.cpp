// Not compiled: a screen outside the composition takes the narrow services.
#include <QPainter>

// fault: the whole controller
#include "app/sessions/AppController.h"
