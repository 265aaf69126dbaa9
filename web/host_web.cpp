// The web page host: the editor compiled to WebAssembly, driven by the page's
// script (facetine.js, see page/). The page forwards every keyboard, pointer and
// focus event here as it happens; each animation frame the page calls WebFrame,
// which takes the events in (as the window host takes SDL's between two frames),
// sets the tick count from the clock, runs one frame of the frame loop and leaves
// the screen through the palette in an RGBA buffer the page puts on its canvas.
// Each key enters the keyboard buffer with the Shift, Ctrl and Caps Lock of the
// moment it was pressed (KeyStatus, platform.h), which its command reads, so that
// several keys arriving between two frames each keep their own.
//
// The model file is "FACETINE.ZMD" in the module's in-memory file system; the page
// puts the model to open there before WebOpen, and WebFrame reports each completed
// save so that the page can hand the file to the user and keep it in the browser;
// the page shows whether the model has unsaved changes. The page also asks here
// what a file departs in from the model format (model/model_check.h) before it
// opens one, and runs the save command between frames for Save as….
#include <emscripten/emscripten.h>

#include <cctype>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/host_web_keys.h"
#include "display/platform.h"
#include "display/window_geometry.h"
#include "editor/core/frame_loop.h"
#include "editor/core/history.h"
#include "editor/core/model_file.h"
#include "model/model_check.h"

using display::DacPalette;
using display::DacTo8Bit;
using display::DosKey;
using display::FRAME_BYTES;
using display::KeyboardStatusByte;
using display::KeyStatus;
using display::MapWebKeyDown;
using display::MickeyCounter;
using display::ModifierState;
using display::ScreenToRgb;
using display::StatusByteOf;
using display::TicksAfterMilliseconds;
using display::TypedWith;
using display::WebKeyEvent;
using model::ModelUnsaved;

namespace facetine {

namespace {

// Modifier bits the page sends with each key event.
constexpr uint32_t MOD_SHIFT = 1, MOD_CTRL = 2, MOD_ALT = 4, MOD_ALTGRAPH = 8, MOD_CAPS = 16, MOD_NUM = 32,
                   MOD_SCROLL = 64;

// What WebFrame reports.
constexpr int FRAME_ENDED = 1;  // the frame loop has ended (q)
constexpr int FRAME_SAVED = 2;  // the model file was saved during this frame

struct WebEvent {
    enum Kind { KeyDown, KeyUp, Motion, Buttons, FocusLost } kind = KeyDown;
    std::string key;   // KeyboardEvent.key
    std::string code;  // KeyboardEvent.code (which physical key: ShiftLeft, ShiftRight ...)
    uint32_t modifiers = 0;
    bool repeat = false;
    double dx = 0, dy = 0;                            // pointer motion in CSS pixels
    double pixelsPerFrameX = 1, pixelsPerFrameY = 1;  // CSS pixels per frame pixel
    int buttons = 0;
};

struct Host {
    std::vector<WebEvent> queue;
    MickeyCounter mickeys;
    bool running = false;
    bool insertOn = false;
    bool leftShift = false, rightShift = false;
    // Headless browsers driven by the DevTools protocol report no lock state; until
    // the browser reports one, Caps Lock and Num Lock are toggles kept here, as
    // Insert is, and Caps Lock sets the case of the letters typed.
    bool browserReportsLocks = false;
    bool capsOn = false, numOn = false;
    uint32_t modifiers = 0;  // as of the last key event taken in
    double startMs = 0;
    bool saved = false;
    std::string keyLog;  // the keys that entered the buffer, as script lines
    std::vector<uint32_t> rgba =
        std::vector<uint32_t>(size_t(FRAME_BYTES));  // R, G, B, A bytes in memory order (WebAssembly is little-endian)
};

Host host;

// The editor tells of every save command; one that wrote the model file tells the
// page that a new model file is there.
void NoteSave(const SaveOutcome& outcome) {
    if (outcome.saved) host.saved = true;
}

bool listening = false;

void NoteKey(uint8_t code, uint8_t scanCode) {
    host.keyLog += code == 0 ? "ext " + std::to_string(scanCode) + "\n" : "key " + std::to_string(code) + "\n";
}

void UpdateStatusByte(uint32_t modifiers) {
    host.modifiers = modifiers;
    if (modifiers & (MOD_CAPS | MOD_NUM)) host.browserReportsLocks = true;
    if (host.browserReportsLocks) {
        host.capsOn = modifiers & MOD_CAPS;
        host.numOn = modifiers & MOD_NUM;
    }
    if (!(modifiers & MOD_SHIFT)) host.leftShift = host.rightShift = false;
    else if (!host.leftShift && !host.rightShift) host.leftShift = true;
    ModifierState state;
    state.leftShift = host.leftShift;
    state.rightShift = host.rightShift;
    state.ctrl = modifiers & MOD_CTRL;
    state.alt = modifiers & MOD_ALT;
    state.scrollLock = modifiers & MOD_SCROLL;
    state.numLock = host.numOn;
    state.capsLock = host.capsOn;
    state.insert = host.insertOn;
    HostSetStatusByte(StatusByteOf(state));
}

WebKeyEvent KeyEventOf(const std::string& key, uint32_t modifiers) {
    WebKeyEvent event;
    event.key = key;
    event.shift = modifiers & MOD_SHIFT;
    event.ctrl = modifiers & MOD_CTRL;
    event.alt = modifiers & MOD_ALT;
    event.altGraph = modifiers & MOD_ALTGRAPH;
    return event;
}

void OnKeyDown(const WebEvent& event) {
    if (event.code == "ShiftLeft") host.leftShift = true;
    if (event.code == "ShiftRight") host.rightShift = true;
    if (!event.repeat && event.key == "Insert") host.insertOn = !host.insertOn;
    if (!event.repeat && !host.browserReportsLocks) {
        if (event.key == "CapsLock") host.capsOn = !host.capsOn;
        if (event.key == "NumLock") host.numOn = !host.numOn;
    }
    UpdateStatusByte(event.modifiers);
    std::string key = event.key;
    // Where the browser leaves Caps Lock to the host, a letter's case is set here
    // as the keyboard sets it: Caps Lock gives capitals, Shift with it small letters.
    if (!host.browserReportsLocks && host.capsOn && key.size() == 1 &&
        std::isalpha(static_cast<unsigned char>(key[0]))) {
        const bool upper = !(event.modifiers & MOD_SHIFT);
        key[0] = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(key[0]))
                                         : std::tolower(static_cast<unsigned char>(key[0])));
    }
    const DosKey dos = MapWebKeyDown(KeyEventOf(key, event.modifiers));
    const KeyStatus typedWith = TypedWith(KeyboardStatusByte);
    if (dos.kind == DosKey::CHARACTER) HostPushKey(dos.code, typedWith);
    else if (dos.kind == DosKey::EXTENDED) HostPushExtendedKey(dos.code, typedWith);
}

void OnKeyUp(const WebEvent& event) {
    if (event.code == "ShiftLeft") host.leftShift = false;
    if (event.code == "ShiftRight") host.rightShift = false;
    UpdateStatusByte(event.modifiers);
}

void TakeEvents() {
    for (const WebEvent& event : host.queue) {
        switch (event.kind) {
            case WebEvent::KeyDown: OnKeyDown(event); break;
            case WebEvent::KeyUp: OnKeyUp(event); break;
            case WebEvent::Motion: {
                int32_t dx = 0, dy = 0;
                host.mickeys.Add(event.dx, event.dy, event.pixelsPerFrameX, event.pixelsPerFrameY, dx, dy);
                HostAddMouseMotion(dx, dy);
                break;
            }
            case WebEvent::Buttons: HostSetMouseButtons(static_cast<int16_t>(event.buttons & 7)); break;
            case WebEvent::FocusLost:
                // Held Shift, Ctrl and Alt count as released; the buttons too.
                host.leftShift = host.rightShift = false;
                UpdateStatusByte(host.modifiers & ~(MOD_SHIFT | MOD_CTRL | MOD_ALT | MOD_ALTGRAPH));
                HostSetMouseButtons(0);
                break;
        }
    }
    host.queue.clear();
}

// Video memory through the DAC, each entry at the colour ScreenToRgb gives it,
// looked up from the 256 entries made once a frame.
void Present() {
    uint32_t colours[256];
    for (int entry = 0; entry < 256; ++entry) {
        const uint8_t* dac = DacPalette + 3 * entry;
        colours[entry] = uint32_t(DacTo8Bit(dac[0])) | uint32_t(DacTo8Bit(dac[1])) << 8 |
                         uint32_t(DacTo8Bit(dac[2])) << 16 | 0xFF000000u;
    }
    for (int i = 0; i < FRAME_BYTES; ++i) host.rgba[size_t(i)] = colours[VideoMemory[i]];
}

void Enqueue(WebEvent event) { host.queue.push_back(std::move(event)); }

}  // namespace

// The page calls these by their C names, which the namespace leaves as they are.
extern "C" {

// Starts the editor afresh on the "FACETINE.ZMD" the file system holds now, as
// the program starts: tick 0 at nowMs, nothing held, nothing pressed.
EMSCRIPTEN_KEEPALIVE void WebOpen(double nowMs) {
    if (!listening) {
        listening = true;
        SetSaveListener(NoteSave);
        HostKeyEntered = NoteKey;
    }
    if (host.running) StopEditor();
    host.queue.clear();
    host.mickeys = MickeyCounter{};
    host.insertOn = false;
    host.leftShift = host.rightShift = false;
    host.saved = false;
    host.startMs = nowMs;
    StartProgram();
    StartEditor();
    UpdateStatusByte(host.modifiers & (MOD_CAPS | MOD_NUM | MOD_SCROLL));
    host.running = true;
    Present();
}

// One animation frame: FRAME_ENDED once the loop has ended, FRAME_SAVED when the
// frame saved the model.
EMSCRIPTEN_KEEPALIVE int WebFrame(double nowMs) {
    if (!host.running) return FRAME_ENDED;
    TakeEvents();
    HostSetTicks(TicksAfterMilliseconds(nowMs - host.startMs));
    host.saved = false;
    const bool goesOn = RunFrame();
    int result = host.saved ? FRAME_SAVED : 0;
    if (!goesOn) {
        StopEditor();
        host.running = false;
        result |= FRAME_ENDED;
    } else {
        Present();
    }
    return result;
}

// The shown frame, 320 x 200 RGBA.
EMSCRIPTEN_KEEPALIVE const uint32_t* WebPixels() { return host.rgba.data(); }

EMSCRIPTEN_KEEPALIVE void WebKeyDown(const char* key, const char* code, uint32_t modifiers, int repeat) {
    WebEvent event;
    event.kind = WebEvent::KeyDown;
    event.key = key;
    event.code = code;
    event.modifiers = modifiers;
    event.repeat = repeat != 0;
    Enqueue(std::move(event));
}

EMSCRIPTEN_KEEPALIVE void WebKeyUp(const char* key, const char* code, uint32_t modifiers) {
    WebEvent event;
    event.kind = WebEvent::KeyUp;
    event.key = key;
    event.code = code;
    event.modifiers = modifiers;
    Enqueue(std::move(event));
}

// Whether a key press gives the editor a code (the page keeps the browser's own
// action for it, such as scrolling, from happening).
EMSCRIPTEN_KEEPALIVE int WebKeyHasCode(const char* key, uint32_t modifiers) {
    return MapWebKeyDown(KeyEventOf(key, modifiers)).kind != DosKey::NONE;
}

EMSCRIPTEN_KEEPALIVE void WebPointerMotion(double dx, double dy, double pixelsPerFrameX, double pixelsPerFrameY) {
    WebEvent event;
    event.kind = WebEvent::Motion;
    event.dx = dx;
    event.dy = dy;
    event.pixelsPerFrameX = pixelsPerFrameX > 0 ? pixelsPerFrameX : 1;
    event.pixelsPerFrameY = pixelsPerFrameY > 0 ? pixelsPerFrameY : 1;
    Enqueue(std::move(event));
}

EMSCRIPTEN_KEEPALIVE void WebButtons(int buttons) {
    WebEvent event;
    event.kind = WebEvent::Buttons;
    event.buttons = buttons;
    Enqueue(std::move(event));
}

EMSCRIPTEN_KEEPALIVE void WebFocusLost() {
    WebEvent event;
    event.kind = WebEvent::FocusLost;
    Enqueue(std::move(event));
}

// Input not yet read by the editor: events waiting for a frame, keys in the buffer
// and motion not yet polled. 0 once the editor has taken in everything sent.
EMSCRIPTEN_KEEPALIVE int WebInputPending() {
    int16_t dx = 0, dy = 0;
    HostPendingMotion(dx, dy);
    return static_cast<int>(host.queue.size()) + HostKeysBuffered() + (dx != 0 || dy != 0 ? 1 : 0);
}

// The keys that entered the buffer since the last call, as script lines
// ("key N", "ext N"); the text stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* WebTakeKeyLog() {
    static std::string taken;
    taken.swap(host.keyLog);
    host.keyLog.clear();
    return taken.c_str();
}

EMSCRIPTEN_KEEPALIVE uint32_t WebStatusByte() { return KeyboardStatusByte; }

// A buffer of size bytes for the page to put a file's bytes in, for the calls below.
EMSCRIPTEN_KEEPALIVE uint8_t* WebBuffer(int size) {
    static std::vector<uint8_t> buffer;
    buffer.assign(size_t(size > 0 ? size : 1), 0);
    return buffer.data();
}

// What a file of fileLength bytes, whose first size bytes the page put in the
// buffer, departs in from the model format, in the editor's own words; empty when
// it is a model file as the format says.
EMSCRIPTEN_KEEPALIVE const char* WebModelDeparture(const uint8_t* bytes, int size, double fileLength) {
    static std::string text;
    text = model::ModelDeparture(model::CheckModelBytes(bytes, size_t(size > 0 ? size : 0), int64_t(fileLength)));
    return text.c_str();
}

// The save command run now, between two frames (Save as… on the page): 1 when it
// wrote the model file.
EMSCRIPTEN_KEEPALIVE int WebSave() {
    if (!host.running) return 0;
    host.saved = false;
    SaveModel();
    const int wrote = host.saved ? 1 : 0;
    host.saved = false;
    return wrote;
}

// Whether the model has changes the model file does not hold.
EMSCRIPTEN_KEEPALIVE int WebModelUnsaved() { return host.running && ModelUnsaved() ? 1 : 0; }

}  // extern "C"

}  // namespace facetine

int main() { return 0; }
