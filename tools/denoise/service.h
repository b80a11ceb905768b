// The library driven as the video service drives it, through its vpp_svc_*_mcnr entry points and
// in their order: sizes, init, scratch, open, tunings, a process call per frame, close, unset
// scratch, deinit. One thread makes every call.
#pragma once

#include <mcnr/service/vpp_svc_mcnr.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "denoise/frame.h"
#include "denoise/options.h"

namespace mcnr::denoise {

struct FilterSettings {
  std::optional<int> level;  // Manual strength, or automatic without it.
  std::optional<Roi> roi;
  std::vector<uint32_t> tunings;  // A tuning buffer as the service passes it; empty for none.
};

class Filter {
 public:
  Filter() = default;
  Filter(const Filter&) = delete;
  Filter& operator=(const Filter&) = delete;
  ~Filter();  // Undoes what start did, in reverse order.

  // Creates an instance for NV12 frames of `layout` and hands it its scratch and the tunings.
  Error start(const Nv12Layout& layout, const FilterSettings& settings);

  // One process call: hands over `current`, and `next` unless the clip has ended, and receives
  // `current` in `out`, unchanged from the first call and filtered from each later one. Every
  // buffer has the layout given to start.
  Error process(const uint8_t* current, const uint8_t* next, uint8_t* out);

  // Ends the instance; undoing the steps by the destructor would not report failures.
  Error stop();

 private:
  Error allocate_scratch();

  Nv12Layout layout_{};
  vpp_svc_nr_params_t params_{};
  nr_ctx_t context_{};
  std::vector<AlignedBytes> scratch_;
  vpp_func_hndl_t handle_ = nullptr;
  bool scratch_set_ = false;
  bool opened_ = false;
};

}  // namespace mcnr::denoise
