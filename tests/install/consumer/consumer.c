#include <mcnr/mcnr.h>
#include <stdio.h>

int main(void) {
  // The library sets its mask when it is loaded, so an answer shows that it is.
  const uint32_t mask = zr_log_get_mask();
  if (mask != 0x3c) {
    fprintf(stderr, "The library's log mask is 0x%x\n", (unsigned)mask);
    return 1;
  }
  return 0;
}
