#pragma once

namespace Dromund::Setup {

// Changing drivers needs the rights of the superuser: the effective user id 0.
bool EffectiveUserIsRoot();

}  // namespace Dromund::Setup
