/*
 * Collects pointers to the key constants in one constant array and hands it out as a view of
 * static storage.
 */
#include "platform/settings_schema.h"

namespace nv::settings {

namespace {

constexpr const Key* kAll[] = {&kNum,      &kBgmMode,  &kBgmRepeat, &kBgmFile,    &kWidth,  &kHeight,
                               &kCdDevice, &kHomePage, &kAllMonitors, &kKeepAspect, &kMaxFps};

}  // namespace

std::span<const Key* const> AllKeys() { return kAll; }

}  // namespace nv::settings
