// Not compiled: a phone screen's header.
#pragma once
