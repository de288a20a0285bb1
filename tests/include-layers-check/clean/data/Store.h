// Not compiled.
#pragma once
#include <QString>
