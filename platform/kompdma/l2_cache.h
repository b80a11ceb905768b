// Locked L2: areas counted out of a fixed budget.
#pragma once

#include <cstdint>

namespace kompdma {

// Whether [address, address + bytes) lies inside one locked area.
bool l2_holds(uintptr_t address, uint64_t bytes);

}  // namespace kompdma
