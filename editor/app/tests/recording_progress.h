// Following a session recording while the window still writes it: how many keys
// have entered the keyboard buffer, how many of them the frames have read (one a
// frame, as the frame loop reads them), and how much mouse motion arrived with
// which buttons held. A test uses it to know that the editor has taken in all the
// input it was sent, before it looks at the window or lets go of a modifier.
#pragma once
#include <cstdint>
#include <sstream>
#include <string>

namespace recording_progress {

struct Progress {
    int keysEntered = 0;
    int keysWaiting = 0;  // entered but not read by a frame yet
    std::string keys;     // the key and ext lines, in order
    long frames = 0;
    int32_t motionX[8] = {};  // motion that arrived while the buttons were b
    int32_t motionY[8] = {};
};

// Only whole lines count; a line still being written is left for the next look.
inline Progress Follow(const std::string& recording) {
    Progress progress;
    int buttons = 0;
    const size_t end = recording.rfind('\n');
    std::istringstream lines(end == std::string::npos ? std::string() : recording.substr(0, end + 1));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "key" || command == "ext") {
            progress.keys += line + "\n";
            ++progress.keysEntered;
            ++progress.keysWaiting;
        } else if (command == "mouse") {
            int32_t dx = 0, dy = 0;
            words >> dx >> dy;
            if (!(words >> buttons)) buttons = 0;
            buttons &= 7;
            progress.motionX[buttons] += dx;
            progress.motionY[buttons] += dy;
        } else if (command == "frame") {
            long count = 1;
            if (!(words >> count)) count = 1;
            progress.frames += count;
            progress.keysWaiting = count >= progress.keysWaiting ? 0 : progress.keysWaiting - int(count);
        }
    }
    return progress;
}

// The recording up to and including its last frame line: the part a replay can
// use while the rest is still being written.
inline std::string UpToLastFrame(const std::string& recording) {
    size_t keep = 0;
    for (size_t pos = 0;;) {
        const size_t lineEnd = recording.find('\n', pos);
        if (lineEnd == std::string::npos) break;
        if (recording.compare(pos, 5, "frame") == 0) keep = lineEnd + 1;
        pos = lineEnd + 1;
    }
    return recording.substr(0, keep);
}

}  // namespace recording_progress
