// The starsift program: the run with the fast engine.
#include <string>
#include <vector>

#include "starsift/host/host_program.h"

int main(int argc, char** argv) { return RunStarsiftProgram(std::vector<std::string>(argv + 1, argv + argc), {}); }
