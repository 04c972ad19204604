#pragma once

namespace Platform::Setup {

// Changing drivers needs the rights of the superuser: the effective user id 0.
bool EffectiveUserIsRoot();

}  // namespace Platform::Setup
