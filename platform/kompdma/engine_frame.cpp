// A frame on an engine: prepared once, then moved block by block, then finished.
#include <mcnr/platform/kompdma.h>

#include <cstring>

#include "engine.h"
#include "enum_value.h"
#include "formats.h"
#include "l2_cache.h"

namespace kompdma {
namespace {

bool valid_frame(const t_StDmaWrapper_FrameProp& frame) {
  return frame.aAddr != 0 && frame.u16W != 0 && frame.u16H != 0;
}

bool valid_work(const t_StDmaWrapper_WorkDescrip& work, uint8_t direction) {
  const FormatTraits* traits = traits_of(work.eFmt);
  if (!traits || direction > eDmaWrapper_L2ToDdr || work.eDir != direction) return false;
  if (work.bPad16 || work.u32Rsvd != 0) return false;
  if (!(work.bKomp ? traits->moved_komp : traits->moved_linear)) return false;
  const t_StDmaWrapper_FrameProp& l2 = work.stL2Frame;
  const t_StDmaWrapper_FrameProp& ddr = work.stDdrFrame;
  if (l2.u16W == 0 || l2.u16H == 0 || l2.u16Stride < row_bytes(l2.u16W, *traits)) return false;
  if (!valid_frame(ddr)) return false;
  if (!work.bKomp && ddr.u16Stride < row_bytes(ddr.u16W, *traits)) return false;
  return !(work.bKomp && direction == eDmaWrapper_DdrToL2) || komp_frame_has_headers(work);
}

bool valid_areas(const t_StDmaWrapper_PrepareParm& prepare, uint32_t needed) {
  const auto ping = reinterpret_cast<uintptr_t>(prepare.pPingDescBuf);
  const auto pong = reinterpret_cast<uintptr_t>(prepare.pPongDescBuf);
  const uint32_t size = prepare.u32DescBufSize;
  if (ping == 0 || pong == 0 || size < needed) return false;
  if (ping < pong ? pong - ping < size : ping - pong < size) return false;
  return l2_holds(ping, size) && l2_holds(pong, size);
}

bool tile_aligned(uint32_t start, uint32_t end, uint32_t frame_end, uint32_t unit) {
  return start % unit == 0 && (end % unit == 0 || end == frame_end);
}

bool valid_block(const t_StDmaWrapper_WorkDescrip& work, const t_StDmaWrapper_UpdateParm& block) {
  const FormatTraits& traits = *traits_of(work.eFmt);
  const t_StDmaWrapper_Roi& roi = block.stRoi;
  const t_StDmaWrapper_FrameProp& ddr = work.stDdrFrame;
  const t_StDmaWrapper_FrameProp& l2 = work.stL2Frame;
  const uint32_t right = uint32_t{roi.u16X} + roi.u16W;
  const uint32_t bottom = uint32_t{roi.u16Y} + roi.u16H;
  if (roi.u16W == 0 || roi.u16H == 0 || right > ddr.u16W || bottom > ddr.u16H) return false;
  if (roi.u16W > l2.u16W || roi.u16H > l2.u16H) return false;
  if (traits.chroma && (roi.u16X % 2 != 0 || roi.u16Y % 2 != 0)) return false;
  if (work.bKomp && work.eDir == eDmaWrapper_L2ToDdr &&
      !(tile_aligned(roi.u16X, right, ddr.u16W, kTileWidth) &&
        tile_aligned(roi.u16Y, bottom, ddr.u16H, kTileLumaRows))) {
    return false;
  }
  const uint64_t l2_bytes = uint64_t{l2.u16Stride} * l2_rows(roi.u16H, traits);
  return block.aCacheAddr != 0 && l2_holds(block.aCacheAddr, l2_bytes);
}

uint8_t* area_of(const DmaWrapper_Engine& engine, uint32_t area) { return engine.areas[area]; }

void write_area(const DmaWrapper_Engine& engine, uint32_t area) {
  std::memcpy(area_of(engine, area), engine.desc, engine.num_desc * sizeof(HwDesc));
}

// A block runs from the descriptors in L2; they must still be the ones the engine wrote.
bool area_intact(const DmaWrapper_Engine& engine, uint32_t area) {
  return std::memcmp(area_of(engine, area), engine.desc, engine.num_desc * sizeof(HwDesc)) == 0;
}

bool run_aimed_block(DmaWrapper_Engine& engine) {
  if (!area_intact(engine, engine.aimed_area)) return false;
  for (uint32_t i = 0; i < engine.num_desc; ++i) {
    if (!move_block(engine.desc[i], engine.counts)) return false;
  }
  return true;
}

int prepare(DmaWrapper_Engine& engine, const t_StDmaWrapper_PrepareParm& prepare) {
  const uint32_t count = prepare.u32NumOfWorkDesc;
  if (count == 0 || count > DMA_WRAPPER_MAX_WORK_DESC || !prepare.staWorkDesc) return -1;
  const uint8_t direction = prepare.staWorkDesc[0].eDir;
  for (uint32_t i = 0; i < count; ++i) {
    if (!valid_work(prepare.staWorkDesc[i], direction)) return -1;
  }
  if (!valid_areas(prepare, count * DMA_WRAPPER_HW_DESC_BYTES)) return -1;

  close_frame(engine);
  engine.frame_open = true;
  engine.num_desc = count;
  engine.direction = direction;
  engine.areas[0] = static_cast<uint8_t*>(prepare.pPingDescBuf);
  engine.areas[1] = static_cast<uint8_t*>(prepare.pPongDescBuf);
  for (uint32_t i = 0; i < count; ++i) {
    engine.desc[i] = {};
    engine.desc[i].magic = kHwDescMagic;
    engine.desc[i].work = prepare.staWorkDesc[i];
  }
  write_area(engine, 0);
  write_area(engine, 1);
  return 0;
}

}  // namespace

void close_frame(DmaWrapper_Engine& engine) {
  engine.frame_open = false;
  engine.running = false;
  engine.failed = false;
  engine.aimed = false;
  engine.result = 0;
  engine.num_desc = 0;
  engine.next_area = 0;
  engine.counts.clear();
}

}  // namespace kompdma

using namespace kompdma;

namespace {

// A descriptor keeps its format and direction in a byte each: a value that a byte cannot hold is
// stored as one that no format or direction has, so that Prepare refuses it.
uint8_t byte_code(int code) {
  return code >= 0 && code < UINT8_MAX ? static_cast<uint8_t>(code) : UINT8_MAX;
}

}  // namespace

int nDmaWrapper_WorkDescrip_populate(t_StDmaWrapper_WorkDescrip* descriptor, t_eDmaFmt format,
                                     t_eDmaWrapper_TransationType direction,
                                     const t_StDmaWrapper_FrameProp* l2_frame,
                                     const t_StDmaWrapper_FrameProp* ddr_frame, int komp, int pad16,
                                     uint32_t reserved) {
  if (!descriptor || !l2_frame || !ddr_frame) return -1;
  *descriptor = {.stL2Frame = *l2_frame,
                 .stDdrFrame = *ddr_frame,
                 .eFmt = byte_code(platform::enum_value(format)),
                 .eDir = byte_code(platform::enum_value(direction)),
                 .bKomp = komp != 0,
                 .bPad16 = pad16 != 0,
                 .u32Rsvd = reserved};
  return 0;
}

int nDmaWrapper_Prepare(t_DmaWrapper_DmaEngineHandle handle,
                        const t_StDmaWrapper_PrepareParm* request) {
  DmaWrapper_Engine* engine = taken_engine(handle);
  if (!engine || !request || engine->running) return -1;
  return prepare(*engine, *request);
}

int nDmaWrapper_Update(t_DmaWrapper_DmaEngineHandle handle,
                       const t_StDmaWrapper_UpdateParm* updates) {
  DmaWrapper_Engine* engine = taken_engine(handle);
  if (!engine || !engine->frame_open || !updates) return -1;
  for (uint32_t i = 0; i < engine->num_desc; ++i) {
    if (!valid_block(engine->desc[i].work, updates[i])) return -1;
  }
  for (uint32_t i = 0; i < engine->num_desc; ++i) engine->desc[i].block = updates[i];
  write_area(*engine, engine->next_area);
  engine->aimed_area = engine->next_area;
  engine->next_area ^= 1;
  engine->aimed = true;
  return 0;
}

int nDmaWrapper_Move(t_DmaWrapper_DmaEngineHandle handle) {
  DmaWrapper_Engine* engine = taken_engine(handle);
  if (!engine || !engine->frame_open || !engine->aimed || engine->running) return -1;
  engine->aimed = false;
  engine->running = true;
  engine->result = run_aimed_block(*engine) ? 0 : -1;
  engine->failed |= engine->result != 0;
  return 0;
}

int nDmaWrapper_Wait(t_DmaWrapper_DmaEngineHandle handle) {
  DmaWrapper_Engine* engine = taken_engine(handle);
  if (!engine || !engine->frame_open) return -1;
  if (!engine->running) return 0;
  engine->running = false;
  return engine->result;
}

int nDmaWrapper_FinishFrame(t_DmaWrapper_DmaEngineHandle handle) {
  DmaWrapper_Engine* engine = taken_engine(handle);
  if (!engine || !engine->frame_open) return -1;
  const bool complete = !engine->failed && !engine->running;
  if (complete && engine->direction == eDmaWrapper_L2ToDdr) {
    for (uint32_t i = 0; i < engine->num_desc; ++i) {
      if (engine->desc[i].work.bKomp) finish_komp_frame(engine->desc[i].work);
    }
  }
  engine->last_counts = engine->counts;
  close_frame(*engine);
  return complete ? 0 : -1;
}

int nDmaWrapper_DmaStatus_Get(t_DmaWrapper_DmaEngineHandle handle,
                              uint32_t counters[DMA_WRAPPER_NUM_STATUS]) {
  DmaWrapper_Engine* engine = taken_engine(handle);
  if (!engine || !counters) return -1;
  engine->last_counts.copy_to(counters);
  return 0;
}
