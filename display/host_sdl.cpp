/*
 * Shows the 320 x 200 screen in an SDL window and passes the window's keyboard, mouse and clock on
 * through the Host functions. OpenWindow has to succeed before PresentAndPoll, which draws one
 * frame, empties the event queue, then samples the mouse buttons and sets the tick count. The
 * event handlers share one static record of SDL handles and input state, so there is a single
 * window at a time. CloseWindow releases the handles, and OpenWindow also uses it when renderer or
 * texture creation fails.
 */
#include "display/host_sdl.h"

#include <SDL2/SDL.h>
#include <png.h>

#include <cstdio>
#include <vector>

#include "display/display.h"
#include "display/host_png.h"
#include "display/host_sdl_keys.h"
#include "display/platform.h"
#include "display/window_geometry.h"

namespace display {

namespace {

struct Window {
    // The three handles are null while no window is open; CloseWindow relies on this to skip what
    // was never created.
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    display::WindowSettings settings;
    MickeyCounter mickeys;
    // SDL's modifier state carries no Insert toggle, so it is tracked here and flipped by each
    // fresh press of Insert.
    bool insertOn = false;
    uint16_t modifiers = 0;  // modifier state as of the last key event handled
    bool fullscreen = false;
    uint64_t startMs = 0;
    std::vector<uint8_t> rgb = std::vector<uint8_t>(size_t(FRAME_BYTES) * 3);
    std::vector<uint32_t> pixels = std::vector<uint32_t>(FRAME_BYTES);
    std::string title;
    display::ScreenshotOutcome screenshot;
};

Window host;

// Worked out from the current output size on each call, so a resize or a switch to full screen
// takes effect without an event handler of its own.
ViewRect CurrentRect() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(host.renderer, &w, &h);
    return FitFrame(w, h, host.settings.aspect);
}

// The status byte follows the modifier state carried by each key event.
void UpdateStatusByte(uint16_t modifiers) {
    host.modifiers = modifiers;
    HostSetStatusByte(StatusByteFor(modifiers, host.insertOn));
}

// Every key enters the buffer with the Shift, Ctrl and Caps Lock of its own key
// event, so that its command reads them however many events one frame takes in.
KeyStatus TypedNow() { return TypedWith(StatusByteFor(host.modifiers, host.insertOn)); }

// The count rises for failures too, so a change in it marks a new outcome even when the text is
// the same.
void ScreenshotDone(bool written, const std::string& text) {
    host.screenshot = display::ScreenshotOutcome{host.screenshot.count + 1, written, text};
    if (!written) std::fprintf(stderr, "facetine: screenshot not saved: %s\n", text.c_str());
}

// Takes the first number whose file cannot be opened for reading: with 0001 and 0002 present, it
// writes 0003. The names are relative to the current directory. A failed write ends the search
// instead of trying the next number.
void SaveScreenshot() {
    char name[32];
    for (int n = 1; n <= 9999; ++n) {
        std::snprintf(name, sizeof name, "FACETINE-%04d.png", n);
        if (std::FILE* existing = std::fopen(name, "rb")) {
            std::fclose(existing);
            continue;
        }
        std::string reason;
        const bool written = WriteScreenPng(name, reason);
        ScreenshotDone(written, written ? std::string(name) : reason);
        return;
    }
    ScreenshotDone(false, "FACETINE-0001.png to FACETINE-9999.png all exist");
}

void ToggleFullscreen() {
    host.fullscreen = !host.fullscreen;
    SDL_SetWindowFullscreen(host.window, host.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// Alt+Enter and Print Screen belong to the window and return before anything reaches the key
// buffer. Their repeats are swallowed as well, so holding the keys neither flickers between modes
// nor saves a row of files.
void OnKeyDown(const SDL_KeyboardEvent& key) {
    const SDL_Keycode symbol = key.keysym.sym;
    const uint16_t modifiers = key.keysym.mod;
    if ((symbol == SDLK_RETURN || symbol == SDLK_KP_ENTER) && (modifiers & KMOD_ALT)) {
        if (!key.repeat) ToggleFullscreen();
        return;
    }
    if (symbol == SDLK_PRINTSCREEN) {
        if (!key.repeat) SaveScreenshot();
        return;
    }
    // Flipped before the status byte is updated, so the Insert key itself enters the buffer with
    // the new state.
    if (symbol == SDLK_INSERT && !key.repeat) host.insertOn = !host.insertOn;
    UpdateStatusByte(modifiers);
    const DosKey dos = MapKeyDown(symbol, modifiers);
    if (dos.kind == DosKey::CHARACTER) HostPushKey(dos.code, TypedNow());
    else if (dos.kind == DosKey::EXTENDED) HostPushExtendedKey(dos.code, TypedNow());
}

void OnTextInput(const char* text) {
    // Left Alt with a letter types nothing on the DOS keyboard; AltGr (right Alt)
    // is how many layouts type characters, so it stays.
    if (host.modifiers & KMOD_LALT) return;
    // One text event can yield several codes; they are pushed in text order, all with the same
    // status.
    for (uint8_t code : MapTextInput(text)) HostPushKey(code, TypedNow());
}

void OnMotion(const SDL_MouseMotionEvent& motion) {
    int windowW = 1, windowH = 1, outputW = 1, outputH = 1;
    SDL_GetWindowSize(host.window, &windowW, &windowH);
    SDL_GetRendererOutputSize(host.renderer, &outputW, &outputH);
    const ViewRect rect = CurrentRect();
    // Motion comes in window points; the frame is drawn in output pixels.
    const double pixelsPerPointX = double(outputW) / windowW;
    const double pixelsPerPointY = double(outputH) / windowH;
    int32_t dx = 0, dy = 0;
    // The last two factors are output pixels per frame pixel. With a window of 640 points, an
    // output of 1280 pixels and a rectangle 1280 wide, a motion of 3 points is passed as 6 pixels
    // with a factor of 4, which is 1.5 frame columns.
    host.mickeys.Add(motion.xrel * pixelsPerPointX, motion.yrel * pixelsPerPointY, double(rect.w) / SCREEN_WIDTH,
                     double(rect.h) / SCREEN_HEIGHT, dx, dy);
    HostAddMouseMotion(dx, dy);
}

// SDL's mask puts the middle button before the right one, so the bits are mapped one by one: left
// 1, right 2, middle 4. Left and middle together give 5.
void UpdateButtons() {
    const uint32_t state = SDL_GetMouseState(nullptr, nullptr);
    int16_t buttons = 0;
    if (state & SDL_BUTTON_LMASK) buttons |= 1;
    if (state & SDL_BUTTON_RMASK) buttons |= 2;
    if (state & SDL_BUTTON_MMASK) buttons |= 4;
    HostSetMouseButtons(buttons);
}

// Each RGB triple is packed into an opaque ARGB word: 255, 128, 0 becomes 0xFFFF8000. The clear to
// black paints whatever the fitted rectangle leaves uncovered.
void Present() {
    ScreenToRgb(host.rgb.data());
    for (int i = 0; i < FRAME_BYTES; ++i)
        host.pixels[i] = 0xFF000000u | (uint32_t(host.rgb[3 * i]) << 16) | (uint32_t(host.rgb[3 * i + 1]) << 8) |
                         host.rgb[3 * i + 2];
    SDL_UpdateTexture(host.texture, nullptr, host.pixels.data(), SCREEN_WIDTH * 4);
    SDL_SetRenderDrawColor(host.renderer, 0, 0, 0, 255);
    SDL_RenderClear(host.renderer);
    const ViewRect rect = CurrentRect();
    const SDL_Rect destination{rect.x, rect.y, rect.w, rect.h};
    SDL_RenderCopy(host.renderer, host.texture, nullptr, &destination);
    SDL_RenderPresent(host.renderer);
}

}  // namespace

bool OpenWindow(const WindowSettings& settings, std::string& reason) {
    host.settings = settings;
    // "0" selects nearest-pixel sampling, which keeps the enlarged pixels sharp. SDL reads this
    // hint when a texture is created, so it is set ahead of that.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, settings.vsync ? "1" : "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        reason = SDL_GetError();
        return false;
    }
    // Where no display works, SDL falls back on drivers that show nothing: the
    // editor would run unseen and could not be reached. Those are used only when
    // SDL_VIDEODRIVER asks for them.
    const char* driver = SDL_GetCurrentVideoDriver();
    // The variable is searched for the driver's name, so a driver named within a longer list also
    // counts as asked for.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
        !(asked && SDL_strstr(asked, driver))) {
        reason =
            "no display found (DISPLAY and WAYLAND_DISPLAY name none that opens); "
            "run it in a desktop session, or headless: facetine --headless --script FILE";
        SDL_Quit();
        return false;
    }
    int width = 0, height = 0;
    WindowSizeFor(settings.scale, settings.aspect, width, height);
    uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // Recorded here so that the first ToggleFullscreen leaves the mode the window was opened in.
    host.fullscreen = settings.fullscreen;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    host.title = settings.title;
    host.window =
        SDL_CreateWindow(host.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!host.window) {
        reason = SDL_GetError();
        SDL_Quit();
        return false;
    }
    const uint32_t rendererFlags = settings.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    host.renderer = SDL_CreateRenderer(host.window, -1, rendererFlags);
    // The software renderer is the fallback when the first choice cannot be created.
    if (!host.renderer) host.renderer = SDL_CreateRenderer(host.window, -1, SDL_RENDERER_SOFTWARE);
    if (host.renderer)
        host.texture = SDL_CreateTexture(host.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         SCREEN_WIDTH, SCREEN_HEIGHT);
    // One test covers both failures, since without a renderer the texture stays null. The error
    // text is taken before CloseWindow, whose SDL calls could replace it.
    if (!host.texture) {
        reason = SDL_GetError();
        CloseWindow();
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    host.startMs = SDL_GetTicks64();
    // Takes in a Caps Lock that was already on before the first key event.
    UpdateStatusByte(static_cast<uint16_t>(SDL_GetModState()));
    return true;
}

// Returns false once a quit event has arrived, but the rest of the queue, the buttons and the
// ticks are still handled in that call.
bool PresentAndPoll() {
    Present();
    bool open = true;
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) {
        switch (event.type) {
            case SDL_QUIT: open = false; break;
            case SDL_KEYDOWN: OnKeyDown(event.key); break;
            case SDL_KEYUP: UpdateStatusByte(event.key.keysym.mod); break;
            case SDL_TEXTINPUT: OnTextInput(event.text.text); break;
            case SDL_MOUSEMOTION: OnMotion(event.motion); break;
            case SDL_WINDOWEVENT:
                // Keys let go while another window has the focus send no release here, so held
                // Shift, Ctrl and Alt are dropped. Caps Lock is a toggle and keeps its bit.
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                    UpdateStatusByte(static_cast<uint16_t>(host.modifiers & ~(KMOD_SHIFT | KMOD_CTRL | KMOD_ALT)));
                break;
            default: break;
        }
    }
    UpdateButtons();
    // Computed from the whole time since the window opened, not added up per frame, so rounding
    // does not accumulate.
    HostSetTicks(TicksAfterMilliseconds(static_cast<double>(SDL_GetTicks64() - host.startMs)));
    return open;
}

// Released in reverse order of creation. Clearing the handles keeps a second call from destroying
// them twice.
void CloseWindow() {
    if (host.texture) SDL_DestroyTexture(host.texture);
    if (host.renderer) SDL_DestroyRenderer(host.renderer);
    if (host.window) SDL_DestroyWindow(host.window);
    host.texture = nullptr;
    host.renderer = nullptr;
    host.window = nullptr;
    SDL_Quit();
}

void SetWindowTitle(const std::string& title) {
    if (!host.window || title == host.title) return;
    host.title = title;
    SDL_SetWindowTitle(host.window, title.c_str());
}

bool SetWindowIcon(const std::string& path, std::string& reason) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        reason = "cannot read " + path + ": " + image.message;
        return false;
    }
    // An icon is small; a picture of more than 1024 x 1024 is not one.
    if (image.width > 1024 || image.height > 1024) {
        png_image_free(&image);
        reason = path + " is larger than an icon";
        return false;
    }
    // Set before the buffer is sized, because PNG_IMAGE_SIZE depends on it: a 32 x 32 icon takes
    // 4096 bytes. libpng converts other colour layouts to this one.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        reason = "cannot read " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    // The surface borrows the vector's memory, so pixels must outlive it. SDL_SetWindowIcon makes
    // its own copy, which lets both go afterwards.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), int(image.width), int(image.height), 32,
                                                              int(image.width) * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        reason = SDL_GetError();
        return false;
    }
    SDL_SetWindowIcon(host.window, surface);
    SDL_FreeSurface(surface);
    return true;
}

void LeaveFullscreen() {
    if (host.window && host.fullscreen) ToggleFullscreen();
}

// The reference is to the shared record, so the next screenshot changes what it shows.
const display::ScreenshotOutcome& LatestScreenshot() { return host.screenshot; }

}  // namespace display
