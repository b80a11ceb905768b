// The engines, counted out of a fixed set.
#include <mcnr/platform/kompdma.h>

#include "engine.h"
#include "enum_value.h"
#include "resources.h"

namespace kompdma {
namespace {

DmaWrapper_Engine engines[kNumEngines];

bool valid_wait_type(int type) {
  return type == eDmaWaitType_Polling || type == eDmaWaitType_LowPowerPolling ||
         type == eDmaWaitType_Signal;
}

}  // namespace

DmaWrapper_Engine* taken_engine(t_DmaWrapper_DmaEngineHandle handle) {
  for (DmaWrapper_Engine& engine : engines) {
    if (&engine == handle) return engine.taken.load(std::memory_order_acquire) ? &engine : nullptr;
  }
  return nullptr;
}

int engines_taken() {
  int taken = 0;
  for (const DmaWrapper_Engine& engine : engines)
    taken += engine.taken.load(std::memory_order_relaxed);
  return taken;
}

}  // namespace kompdma

using namespace kompdma;

t_DmaWrapper_DmaEngineHandle hDmaWrapper_AllocDmaSpecifyWaitType(t_EDma_WaitType type) {
  if (!valid_wait_type(platform::enum_value(type))) return nullptr;
  for (DmaWrapper_Engine& engine : engines) {
    bool free = false;
    if (engine.taken.compare_exchange_strong(free, true, std::memory_order_acquire)) {
      close_frame(engine);
      engine.last_counts.clear();
      return &engine;
    }
  }
  return nullptr;
}

int nDmaWrapper_FreeDma(t_DmaWrapper_DmaEngineHandle handle) {
  DmaWrapper_Engine* engine = taken_engine(handle);
  if (!engine) return -1;
  close_frame(*engine);
  engine->taken.store(false, std::memory_order_release);
  return 0;
}
