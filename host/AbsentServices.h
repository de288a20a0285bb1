#pragma once

namespace channels {
class BinaryMessenger;
}

namespace host {

// Channels of services this machine does not have, answered honestly so that the app takes
// its paths without them: "quorvane/device_keys" (no secure key hardware: nothing to create,
// sign with or list) and "quorvane/push" (no remote-notification service: "denied").
void setUpDeviceKeys(channels::BinaryMessenger *messenger);
void setUpPush(channels::BinaryMessenger *messenger);

} // namespace host
