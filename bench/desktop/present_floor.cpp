// The floor: what presenting one 104 x 71 picture to the X server costs, with
// nothing else done per frame. A window in the gadget's place gets a whole new
// picture every INTERVAL_MS, by PutImage ("put") or MIT-SHM ("shm").
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {
constexpr int kWidth = 104;
constexpr int kHeight = 71;
// Four bytes a pixel: 104 x 71 x 4 = 29536.
constexpr std::size_t kBytes = std::size_t{kWidth} * kHeight * 4;

// Carries whole seconds out of the nanoseconds, which clock_nanosleep requires to stay below
// 1000000000: 990 ms plus 20 ms becomes one more second and 10 ms.
void AddMs(timespec& t, long ms) {
  t.tv_nsec += ms * 1000000L;
  t.tv_sec += t.tv_nsec / 1000000000L;
  t.tv_nsec %= 1000000000L;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "put") != 0 && std::strcmp(argv[1], "shm") != 0)) {
    std::fprintf(stderr, "usage: present_floor put|shm INTERVAL_MS\n");
    return 2;
  }
  const bool shm = std::strcmp(argv[1], "shm") == 0;
  // Text that is no number converts to 0 and is raised to 1 ms, as are negative values.
  const long interval = std::max(1L, std::strtol(argv[2], nullptr, 10));
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "present_floor: no display\n");
    return 1;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t values[] = {screen->black_pixel, XCB_EVENT_MASK_EXPOSURE};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0,
                    static_cast<std::int16_t>(screen->height_in_pixels - 101), kWidth, kHeight, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  const char title[] = "present_floor";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      sizeof title - 1, title);
  xcb_map_window(c, window);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, window, 0, nullptr);

  std::vector<std::uint32_t> own(kBytes / 4);
  std::uint32_t* pixels = own.data();
  xcb_shm_seg_t segment = 0;
  if (shm) {
    const int id = shmget(IPC_PRIVATE, kBytes, IPC_CREAT | 0600);
    if (id < 0) return 1;
    pixels = static_cast<std::uint32_t*>(shmat(id, nullptr, 0));
    segment = xcb_generate_id(c);
    xcb_shm_attach(c, segment, static_cast<std::uint32_t>(id), 0);
    // The reply itself is unused. Waiting for it ensures the server has handled the attach before
    // the segment is marked for removal.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    shmctl(id, IPC_RMID, nullptr);  // gone once both sides detach
  }
  xcb_flush(c);

  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (std::uint32_t frame = 0;; ++frame) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) free(event);
    // The loop's only way out: it runs until the connection breaks, for instance when the server
    // closes it.
    if (xcb_connection_has_error(c)) return 0;
    // A new picture each frame, as an animation's.
    const std::uint32_t colour = (frame * 0x010305u) & 0xFFFFFFu;
    for (std::size_t i = 0; i < kBytes / 4; ++i) pixels[i] = colour;
    if (shm) {
      // Only the request crosses the connection; the server reads the pixels from the segment.
      xcb_shm_put_image(c, window, gc, kWidth, kHeight, 0, 0, kWidth, kHeight, 0, 0,
                        screen->root_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment, 0);
    } else {
      // Here all kBytes travel with the request.
      xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, kWidth, kHeight, 0, 0, 0,
                    screen->root_depth, kBytes, reinterpret_cast<const std::uint8_t*>(pixels));
    }
    xcb_flush(c);
    // The deadline advances from the previous deadline, not from now, so the time spent drawing
    // does not add up as drift.
    AddMs(next, interval);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
  }
}
