// Sums of the components, which the engine logs to compare runs.
#include <mcnr/foundation/mv.h>

namespace {

// Opposite components cancel, 3 and -3 adding up to 0, so equal sums do not prove equal fields.
template <class Component>
int64_t sum_components(const mv_field_t& field, Component component) {
  int64_t sum = 0;
  for (uint32_t j = 0; j < field.height; ++j) {
    // Stops at the width, so elements between it and the stride do not count.
    for (uint32_t i = 0; i < field.width; ++i) sum += component(*mv_field_const_at(&field, i, j));
  }
  return sum;
}

}  // namespace

// `mv_field` must not be null: it is dereferenced at once.
int64_t mv_field_x_get_crc(const mv_field_t* mv_field) {
  return sum_components(*mv_field, [](mv_t mv) { return mv.x; });
}

int64_t mv_field_y_get_crc(const mv_field_t* mv_field) {
  return sum_components(*mv_field, [](mv_t mv) { return mv.y; });
}

int64_t mv_field_get_crc(const mv_field_t* mv_field) {
  return mv_field_x_get_crc(mv_field) + mv_field_y_get_crc(mv_field);
}
