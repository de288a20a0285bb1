// Not compiled: the composition makes the controller.
#include <QWidget>

#include "app/sessions/AppController.h"
