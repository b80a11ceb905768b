// The engine API from start to end: sizes, a context, scratch memory, a stream, a few frames of a
// moving picture with noise, and everything given back in turn. It prints the luma PSNR of the
// noisy and of the filtered frames against the clean ones and fails unless filtering gained.
//
//   cc -std=c11 denoise.c $(pkg-config --cflags --libs mcnr) -lm
#include <math.h>
#include <mcnr/mcnr.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kWidth = 384, kHeight = 256, kFrames = 16, kSigma = 10 };
enum { kAlignment = 128 };    // Rows and buffers that the engine can use in place.
enum { kFirstMeasured = 2 };  // Frame 0 is only copied and frame 1 has one frame to blend with.

// Says what failed, and is 0: `ok = FAIL(...)`.
#define FAIL(...) (fprintf(stderr, __VA_ARGS__), 0)

// A frame of the caller's: NV12, rows `kWidth` bytes apart, luma then chroma.
typedef struct frame_t {
  uint8_t* bytes;
  image_t image;
} frame_t;

static void* alloc_aligned(uint32_t size) {
  return aligned_alloc(kAlignment, (size + kAlignment - 1) / kAlignment * kAlignment);
}

static int frame_make(frame_t* frame) {
  image_fmt_desc_t desc;
  if (image_fmt_nv12_get_desc(kWidth, kHeight, kWidth, kHeight, &desc)) return 0;
  const uint32_t size = image_fmt_desc_get_total_plane_size(&desc);
  frame->bytes = alloc_aligned(size);
  buf_desc_t buffer;
  return frame->bytes && buf_desc_init(&buffer, -1, frame->bytes, size, 0, 0) == 0 &&
         image_init(&frame->image, &desc, &buffer) == 0;
}

static void frame_free(frame_t* frame) {
  if (frame->bytes) image_destroy(&frame->image);
  free(frame->bytes);
}

// Squares of 64 pixels over a ramp, moving 3 pixels right and 1 down per frame.
static uint8_t scene(int x, int y, int t) {
  x -= 3 * t;
  y -= t;
  const int square = ((x >> 6) + (y >> 6)) & 1;
  return (uint8_t)(64 + 64 * square + ((x + y) >> 3 & 63));
}

static uint32_t noise_state = 1;

// About Gaussian, of standard deviation kSigma: the sum of three uniform values.
static int noise(void) {
  int sum = 0;
  for (int i = 0; i < 3; ++i) {
    noise_state = noise_state * 1664525u + 1013904223u;
    sum += (int)(noise_state >> 16) % (2 * kSigma + 1) - kSigma;
  }
  return sum;
}

static uint8_t clamp(int value) { return (uint8_t)(value < 0 ? 0 : value > 255 ? 255 : value); }

static void paint(frame_t* clean, frame_t* noisy, int t) {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t value = scene(x, y, t);
      clean->bytes[y * kWidth + x] = value;
      noisy->bytes[y * kWidth + x] = clamp(value + noise());
    }
  }
  const size_t chroma = (size_t)kWidth * kHeight;
  memset(clean->bytes + chroma, 128, chroma / 2);
  for (size_t i = 0; i < chroma / 2; ++i) noisy->bytes[chroma + i] = clamp(128 + noise() / 2);
}

static double luma_psnr(const frame_t* a, const frame_t* b) {
  double sum = 0;
  for (size_t i = 0; i < (size_t)kWidth * kHeight; ++i) {
    const double d = (double)a->bytes[i] - b->bytes[i];
    sum += d * d;
  }
  return 10 * log10(255.0 * 255.0 / (sum / ((double)kWidth * kHeight)));
}

// The six scratch buffers, sized once for the largest stream.
static int scratch_make(buf_desc_t* desc, uint32_t num) {
  buf_desc_grp_alloc_req_t req[MCNR_SCRATCH_MAX];
  if (num > MCNR_SCRATCH_MAX || mcnr_get_scratch_req(req, num) != MCNR_OK) return 0;
  for (uint32_t i = 0; i < num; ++i) {
    void* bytes = alloc_aligned(req[i].size);
    if (!bytes) return FAIL("No memory for scratch buffer %u of %u bytes\n", i, req[i].size);
    buf_desc_init(&desc[i], -1, bytes, req[i].size, 0, 0);
  }
  return 1;
}

// Frames one by one; the engine searches the motion itself and delivers each frame at once.
static int filter_frames(mcnr_ctx_t ctx, frame_t* clean, frame_t* noisy, frame_t* out) {
  double gain = 0;
  for (int t = 0; t < kFrames; ++t) {
    paint(clean, noisy, t);
    const int ret = mcnr_process(ctx, &noisy->image, 1, NULL, &out->image);
    if (ret != MCNR_OK) return FAIL("mcnr_process: %d at frame %d\n", ret, t);
    const double before = luma_psnr(clean, noisy);
    const double after = luma_psnr(clean, out);
    printf("frame %d: noisy %.2f dB, denoised %.2f dB\n", t, before, after);
    if (t >= kFirstMeasured) gain += (after - before) / (kFrames - kFirstMeasured);
  }
  printf("mean gain from frame %d on: %.2f dB\n", kFirstMeasured, gain);
  if (gain < 1.0) return FAIL("Filtering gained less than 1 dB\n");
  return 1;
}

static int run_stream(mcnr_ctx_t ctx) {
  frame_t clean = {0}, noisy = {0}, out = {0};
  int ok = frame_make(&clean) && frame_make(&noisy) && frame_make(&out);
  const mcnr_open_params_t params = {.in_fmt = IMAGE_FMT_NV12,
                                     .out_fmt = IMAGE_FMT_NV12,
                                     .width = kWidth,
                                     .height = kHeight,
                                     .gen_mbi = 1};
  int ret = MCNR_OK;
  if (ok && (ret = mcnr_open(ctx, &params)) != MCNR_OK) ok = FAIL("mcnr_open: %d\n", ret);
  if (ok) {
    ok = filter_frames(ctx, &clean, &noisy, &out);
    if ((ret = mcnr_close(ctx)) != MCNR_OK) ok = FAIL("mcnr_close: %d\n", ret);
  }
  frame_free(&out);
  frame_free(&noisy);
  frame_free(&clean);
  return ok;
}

int main(void) {
  const uint32_t num = mcnr_get_num_scratch_req();
  buf_desc_t scratch[MCNR_SCRATCH_MAX] = {0};
  mcnr_ctx_t ctx = NULL;
  int ret = MCNR_OK;
  int ok = scratch_make(scratch, num);
  if (ok && (ret = mcnr_init(&ctx, 0, NULL)) != MCNR_OK) ok = FAIL("mcnr_init: %d\n", ret);
  if (ok) {
    if ((ret = mcnr_set_scratch_from_buf_desc_arr(ctx, scratch, num)) != MCNR_OK) {
      ok = FAIL("mcnr_set_scratch_from_buf_desc_arr: %d\n", ret);
    } else {
      ok = run_stream(ctx);
      if ((ret = mcnr_unset_scratch(ctx)) != MCNR_OK) ok = FAIL("mcnr_unset_scratch: %d\n", ret);
    }
    if ((ret = mcnr_term(ctx)) != MCNR_OK) ok = FAIL("mcnr_term: %d\n", ret);
  }
  for (uint32_t i = 0; i < MCNR_SCRATCH_MAX; ++i) free(scratch[i].ptr);
  return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
