#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::cloud {

// cloud.cloudGet, cloud.cloudCredential and cloud.cloudPublicFields.
void implementCloudOperations(Dispatcher &d);

} // namespace zelvik::cloud
