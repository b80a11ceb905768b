// One block of one work descriptor, between its frame in memory and its L2 buffer.
#include <cstring>

#include "engine.h"
#include "formats.h"

namespace kompdma {
namespace {

// The rectangle of `plane` that `roi`, in pixels and luma rows, covers: in bytes and plane rows.
PlaneRect plane_rect(Plane plane, const t_StDmaWrapper_Roi& roi, const FormatTraits& traits) {
  const uint32_t x = luma_row_bytes(roi.u16X, traits);
  if (plane == Plane::kLuma) return {x, roi.u16Y, luma_row_bytes(roi.u16W, traits), roi.u16H};
  return {x, roi.u16Y / kLumaRowsPerChromaRow, chroma_row_bytes(roi.u16W, traits),
          chroma_rows(roi.u16H)};
}

// A block in both places, plane by plane.
class Block {
 public:
  explicit Block(const HwDesc& desc)
      : work_{desc.work},
        roi_{desc.block.stRoi},
        traits_{*traits_of(work_.eFmt)},
        l2_{reinterpret_cast<uint8_t*>(desc.block.aCacheAddr)},
        ddr_{reinterpret_cast<uint8_t*>(work_.stDdrFrame.aAddr)} {}

  const t_StDmaWrapper_FrameProp& frame() const { return work_.stDdrFrame; }

  // The block within each plane, in bytes and plane rows.
  PlaneRect rect(Plane plane) const { return plane_rect(plane, roi_, traits_); }

  // The whole frame's plane.
  PlaneRect frame_rect(Plane plane) const {
    const t_StDmaWrapper_FrameProp& f = frame();
    return plane_rect(plane, {.u16X = 0, .u16Y = 0, .u16W = f.u16W, .u16H = f.u16H}, traits_);
  }

  uint8_t* l2_row(Plane plane, uint32_t row) const {
    const uint32_t index =
        plane == Plane::kLuma ? l2_luma_row(row, traits_) : l2_chroma_row(row, traits_);
    return l2_ + uint64_t{work_.stL2Frame.u16Stride} * index;
  }

  // Linear frames: the row of the block's plane rectangle, at its left edge.
  uint8_t* ddr_row(Plane plane, uint32_t row) const {
    const t_StDmaWrapper_FrameProp& f = frame();
    const bool chroma_after_luma = plane == Plane::kChroma && traits_.luma;
    uint8_t* plane_start = ddr_ + (chroma_after_luma ? uint64_t{f.u16Stride} * f.u16H : 0);
    const PlaneRect r = rect(plane);
    return plane_start + uint64_t{f.u16Stride} * (r.y + row) + r.x;
  }

  // KOMP frames.
  KompPlane komp_plane(Plane plane) const {
    const TileGrid grid = tile_grid(frame().u16W, frame().u16H);
    const bool chroma_after_luma = plane == Plane::kChroma && traits_.luma;
    return KompPlane{ddr_ + (chroma_after_luma ? plane_bytes(grid, Plane::kLuma) : 0), plane, grid};
  }

  template <class Each>
  bool each_plane(Each each) const {
    if (traits_.luma && !each(Plane::kLuma)) return false;
    return !traits_.chroma || each(Plane::kChroma);
  }

 private:
  const t_StDmaWrapper_WorkDescrip& work_;
  t_StDmaWrapper_Roi roi_;
  const FormatTraits& traits_;
  uint8_t* l2_;
  uint8_t* ddr_;
};

bool copy_linear(const Block& block, bool to_l2) {
  return block.each_plane([&](Plane plane) {
    const PlaneRect rect = block.rect(plane);
    for (uint32_t row = 0; row < rect.rows; ++row) {
      uint8_t* l2 = block.l2_row(plane, row);
      uint8_t* ddr = block.ddr_row(plane, row);
      std::memcpy(to_l2 ? l2 : ddr, to_l2 ? ddr : l2, rect.width);
    }
    return true;
  });
}

bool decode(const Block& block, TileCounts& counts) {
  return block.each_plane([&](Plane plane) {
    const auto row_of = [&](uint32_t row) { return block.l2_row(plane, row); };
    return decode_rect(block.komp_plane(plane), block.rect(plane), row_of, &counts);
  });
}

void encode(const Block& block, TileCounts& counts) {
  block.each_plane([&](Plane plane) {
    const PlaneRect frame = block.frame_rect(plane);
    const uint32_t unit = plane == Plane::kLuma ? 1 : 2;
    const auto row_of = [&](uint32_t row) -> const uint8_t* { return block.l2_row(plane, row); };
    encode_rect(block.komp_plane(plane), block.rect(plane), frame.width, frame.rows, unit, row_of,
                &counts);
    return true;
  });
}

}  // namespace

bool move_block(const HwDesc& desc, TileCounts& counts) {
  const Block block{desc};
  const bool to_l2 = desc.work.eDir == eDmaWrapper_DdrToL2;
  if (!desc.work.bKomp) return copy_linear(block, to_l2);
  if (to_l2) return decode(block, counts);
  encode(block, counts);
  return true;
}

void finish_komp_frame(const t_StDmaWrapper_WorkDescrip& work) {
  const HwDesc desc{.magic = 0, .work = work, .block = {}};
  const Block block{desc};
  block.each_plane([&](Plane plane) {
    block.komp_plane(plane).write_header();
    return true;
  });
}

bool komp_frame_has_headers(const t_StDmaWrapper_WorkDescrip& work) {
  const HwDesc desc{.magic = 0, .work = work, .block = {}};
  const Block block{desc};
  return block.each_plane([&](Plane plane) { return block.komp_plane(plane).has_header(); });
}

}  // namespace kompdma
