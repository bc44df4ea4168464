/*
 * Defines the setting's virtual destructor outside the class, with default behaviour.
 */
#include "Platform/CheckSpellingSetting.h"

namespace Vantrell::Interface {

CheckSpellingSetting::~CheckSpellingSetting() = default;

} // namespace Vantrell::Interface
