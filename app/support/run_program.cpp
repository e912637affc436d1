#include "app/support/run_program.h"

namespace ts::app {

std::string pathArgument(const std::string& path) { return path.starts_with("-") ? "./" + path : path; }

}  // namespace ts::app
