/*
 * Holds the single installed Platform that Current returns and Install replaces.
 */
#include "platform/platform.h"

namespace platform {

namespace {
Platform g_current;
}

Platform& Current() { return g_current; }

void Install(const Platform& platform) { g_current = platform; }

}  // namespace platform
