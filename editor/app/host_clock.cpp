#include "editor/app/host_clock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace facetine {

namespace {

// The test clock's file, when one is named; read afresh at every look.
int64_t TestClockMs(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return 0;
    char text[32] = {};
    const size_t got = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[got] = '\0';
    return std::strtoll(text, nullptr, 10);
}

}  // namespace

int64_t HostNoteClockMs() {
    static const char* const testClock = std::getenv("FACETINE_TEST_CLOCK");
    if (testClock && testClock[0] != '\0') return TestClockMs(testClock);
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace facetine
