// The starsift program searching star by star with the literal engine, the
// reference that the whole-run benchmark measures the program against.
#include <string>
#include <vector>

#include "starsift/host/host_program.h"

using starsift::RunStarsiftProgram;

int main(int argc, char** argv) {
    return RunStarsiftProgram(std::vector<std::string>(argv + 1, argv + argc), SearchSectors);
}
