// Optical-flow handles: their memory, workers and registered images.
#include <mcnr/platform/nuko.h>

#include <malloc.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ofe/analyse.h"
#include "ofe/handle.h"

namespace ofe {
namespace {

constexpr size_t kPartAlignment = 64;
static_assert(kPartAlignment % kRowAlignment == 0, "Pyramid rows start on their alignment");
constexpr int kUnitsShift = 8;  // The units of 128-byte mode, in nuko_zsu_get_units.
constexpr int kUnitsMask = 0xff;

// Field by field: the padding after the format need not match.
bool same_layout(const ofeImageInfo& a, const ofeImageInfo& b) {
  return a.eFormat == b.eFormat && a.nWidth == b.nWidth && a.nHeight == b.nHeight &&
         a.nPlane == b.nPlane && a.nTotalSize == b.nTotalSize &&
         std::equal(std::begin(a.nWidthStride), std::end(a.nWidthStride),
                    std::begin(b.nWidthStride)) &&
         std::equal(std::begin(a.nAlignedSize), std::end(a.nAlignedSize),
                    std::begin(b.nAlignedSize));
}

bool range_accepted(const ofeAdvConfigOpticalFlow& adv) {
  return adv.nSearchRangeX >= 0 && adv.nSearchRangeX <= OFE_MAX_RANGE_X && adv.nSearchRangeY >= 0 &&
         adv.nSearchRangeY <= OFE_MAX_RANGE_Y;
}

// Three quarters of the units, at least one. A pass mostly runs beside the filtering of the frame
// before it, whose threads take every unit: a thread for each unit here too only took turns with
// them, and the switches and the caches that each turn cleared cost more than the turns brought.
// A pass that runs alone takes a little longer so.
int num_threads() {
  const int units = nuko_zsu_get_units() >> kUnitsShift & kUnitsMask;
  return std::clamp(units * 3 / 4, 1, kMaxThreads);
}

// Hands out consecutive aligned parts of one block of memory, or counts them without one.
class Carver {
 public:
  explicit Carver(uint8_t* memory) : memory_{memory} {}

  template <class T>
  T* take(size_t count) {
    T* part = memory_ ? reinterpret_cast<T*>(memory_ + used_) : nullptr;
    used_ += align_up(count * sizeof(T), kPartAlignment);
    return part;
  }

  size_t used() const { return used_; }

 private:
  uint8_t* memory_;
  size_t used_ = 0;
};

// Lays the handle's parts out in `memory`, or only counts their bytes when it is null.
size_t carve(ofeHandleRecord& handle, const PyramidLayout& pyramid, uint8_t* memory) {
  const int blocks = handle.grid.blocks_x * handle.grid.blocks_y;
  Carver carver{memory};
  for (Analysis& analysis : handle.analyses) {
    uint8_t* pyramid_memory = carver.take<uint8_t>(pyramid.bytes);
    if (memory) analysis = {pyramid_at(pyramid, pyramid_memory), nullptr};
  }
  handle.coarse = carver.take<Vec>(blocks);
  handle.previous = carver.take<Vec>(blocks);
  handle.results = carver.take<BlockResult>(blocks);
  handle.compared = carver.take<int>(kFineJobsPerRow * handle.grid.blocks_y);
  handle.scratch_bytes = align_up<size_t>(band_scratch_bytes(handle.grid.width), kPartAlignment);
  handle.scratch = carver.take<uint8_t>(handle.scratch_bytes * handle.crew.threads());
  return carver.used();
}

bool allocate(ofeHandleRecord& handle) {
  const PyramidLayout pyramid = pyramid_layout(handle.grid.width, handle.grid.height, handle.range);
  handle.memory_bytes = carve(handle, pyramid, nullptr);
  if (handle.memory_bytes > kMaxHandleBytes) return false;
  handle.memory = static_cast<uint8_t*>(memalign(kPartAlignment, handle.memory_bytes));
  if (!handle.memory) return false;
  // Whole-vector loads of the search also read bytes beside those it uses, some of which no step
  // writes. Their values never reach a result; zeroed, they are defined for memory checkers too.
  std::memset(handle.memory, 0, handle.memory_bytes);
  carve(handle, pyramid, handle.memory);
  handle.last_second = &handle.analyses[0];
  return true;
}

ofeHandle* free_slot(ofeSessionRecord& session) {
  ofeHandle* slot = std::find(std::begin(session.handles), std::end(session.handles), nullptr);
  return slot == std::end(session.handles) ? nullptr : slot;
}

ofeHandle make_handle(ofeSession session, const ofeConfigOpticalFlow& config, Vec range) {
  // The crew's shares each take a cache line of their own, so the record is aligned as they are.
  void* record = memalign(alignof(ofeHandleRecord), sizeof(ofeHandleRecord));
  if (!record) return nullptr;
  auto* handle = new (record) ofeHandleRecord{};
  handle->session = session;
  handle->layout = config.sImageInfo;
  handle->stats_enabled = config.bStatsEnable;
  handle->range = range;
  handle->grid = grid_of(config.sImageInfo.nWidth, config.sImageInfo.nHeight);
  if (!handle->crew.start(num_threads())) {
    handle->~ofeHandleRecord();
    std::free(record);
    return nullptr;
  }
  if (!allocate(*handle)) {
    destroy_handle(handle);
    return nullptr;
  }
  return handle;
}

}  // namespace

void destroy_handle(ofeHandle handle) {
  ofeHandle* slot =
      std::find(std::begin(handle->session->handles), std::end(handle->session->handles), handle);
  if (slot != std::end(handle->session->handles)) *slot = nullptr;
  handle->crew.stop();
  std::free(handle->memory);
  handle->~ofeHandleRecord();
  std::free(handle);
}

}  // namespace ofe

using namespace ofe;

ofeHandle ofeInitOpticalFlow(ofeSession hSession, const ofeConfigOpticalFlow* pConfig,
                             const ofeAdvConfigOpticalFlow* pAdvConfig,
                             ofeOpticalFlowOutBuffReq* pReq, ofeOpticalFlowCallback pCallback,
                             void* /*pUserData*/) {
  if (!hSession || !pConfig || !pAdvConfig || !pReq || pCallback) return nullptr;
  const ofeImageInfo& info = pConfig->sImageInfo;
  ofeImageInfo layout;
  if (pConfig->eMode != OFE_OPTICALFLOW_SEVEN_PASS || !range_accepted(*pAdvConfig) ||
      luma_layout(info.eFormat, info.nWidth, info.nHeight, &layout) != OFE_SUCCESS ||
      !same_layout(layout, info)) {
    return nullptr;
  }
  ofeHandle* slot = free_slot(*hSession);
  if (!slot) return nullptr;
  const Vec range{pAdvConfig->nSearchRangeX, pAdvConfig->nSearchRangeY};
  *slot = make_handle(hSession, *pConfig, range);
  if (!*slot) return nullptr;
  pReq->nMotionVectorBytes = vector_bytes((*slot)->grid);
  pReq->nStatsBytes = pConfig->bStatsEnable ? stats_bytes((*slot)->grid) : 0;
  return *slot;
}

ofeStatus ofeDeInitOpticalFlow(ofeHandle hHandle) {
  if (!hHandle) return OFE_ERR_BAD_PARAM;
  destroy_handle(hHandle);
  return OFE_SUCCESS;
}

ofeStatus ofeRegisterOpticalFlowImageBuf(ofeHandle hHandle, ofeImage* pImage) {
  if (!hHandle || !pImage) return OFE_ERR_BAD_PARAM;
  if (find_image(*hHandle, pImage)) return OFE_ERR_BAD_STATE;
  if (!session_has_memory(*hHandle->session, pImage->pBuffer)) return OFE_ERR_NOT_REGISTERED;
  if (!same_layout(pImage->sImageInfo, hHandle->layout) ||
      pImage->pBuffer->nSize < hHandle->layout.nTotalSize) {
    return OFE_ERR_BAD_PARAM;
  }
  ofeImage** slot = find_image(*hHandle, nullptr);
  if (!slot) return OFE_ERR_NO_RESOURCES;
  *slot = pImage;
  return OFE_SUCCESS;
}

ofeStatus ofeDeregisterOpticalFlowImageBuf(ofeHandle hHandle, ofeImage* pImage) {
  if (!hHandle || !pImage) return OFE_ERR_BAD_PARAM;
  ofeImage** slot = find_image(*hHandle, pImage);
  if (!slot) return OFE_ERR_NOT_REGISTERED;
  *slot = nullptr;
  // Another image may be registered at the same address later, with other pixels.
  for (Analysis& analysis : hHandle->analyses) {
    if (analysis.image == pImage) analysis.image = nullptr;
  }
  return OFE_SUCCESS;
}
