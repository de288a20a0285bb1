#include "zelvik/applock/AppLockOps.h"

#include "zelvik/Implement.h"
#include "zelvik/applock/AppLockCore.h"

#include "core_api/wire/ops/AppLockOps.h"

namespace zelvik::applock {

namespace {

namespace op = ::wire::ops::applock;
using Bytes = std::vector<uint8_t>;
using OptText = std::optional<std::string>;

std::optional<wire::AppLockInfo> toWire(const std::optional<LockInfo> &info)
{
    if (!info) return std::nullopt;
    return wire::AppLockInfo{info->pinOn,       info->biometricOn, info->wrongTries,
                             info->waitSeconds, info->pinOff,      info->biometricLost};
}

} // namespace

void implementAppLockOperations(Dispatcher &d)
{
    AppLockCore &core = AppLockCore::shared();
    implement<op::AppLockInfo>(d, [&core](TypedReply<std::optional<wire::AppLockInfo>> reply) {
        answerFrom(reply, [&] { return toWire(core.info()); });
    });
    implement<op::AppLockStatus>(
        d, [&core](TypedReply<std::optional<wire::AppLockInfo>> reply, const std::string &path, const Bytes &localKey) {
            answerFrom(reply, [&] { return toWire(core.status(path, localKey)); });
        });
    implement<op::AppLockEnable>(
        d, [&core](TypedReply<void> reply, const std::optional<Bytes> &biometricKey, const OptText &pin) {
            answerFrom(reply, [&] { core.enable(biometricKey, pin); });
        });
    implement<op::AppLockSetPin>(
        d, [&core](TypedReply<void> reply, const OptText &pin) { answerFrom(reply, [&] { core.setPin(pin); }); });
    implement<op::AppLockSetBiometric>(d, [&core](TypedReply<void> reply, const std::optional<Bytes> &biometricKey) {
        answerFrom(reply, [&] { core.setBiometric(biometricKey); });
    });
    implement<op::AppLockDisable>(d, [&core](TypedReply<void> reply) { answerFrom(reply, [&] { core.disable(); }); });
    implement<op::AppLockClearNotes>(
        d, [&core](TypedReply<void> reply) { answerFrom(reply, [&] { core.clearNotes(); }); });
    implement<op::AppLockUnlockPin>(d,
                                    [&core](TypedReply<wire::PinAnswer> reply, const std::string &path,
                                            const Bytes &localKey, const std::string &pin, const OptText &secretKey) {
                                        answerFrom(reply, [&] {
                                            const PinResult result = core.unlockPin(path, localKey, pin, secretKey);
                                            return wire::PinAnswer{result.status, result.triesLeft, result.waitSeconds};
                                        });
                                    });
    implement<op::AppLockUnlockBiometric>(
        d,
        [&core](TypedReply<void> reply, const std::string &path, const Bytes &localKey, const Bytes &biometricKey,
                const OptText &secretKey) {
            answerFrom(reply, [&] { core.unlockBiometric(path, localKey, biometricKey, secretKey); });
        });
    implement<op::AppLockForgetBiometric>(
        d, [&core](TypedReply<void> reply, const std::string &path, const Bytes &localKey) {
            answerFrom(reply, [&] { core.forgetBiometric(path, localKey); });
        });
}

} // namespace zelvik::applock
