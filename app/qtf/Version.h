// qtf --version: the program's version and those of the libraries it was built with.
#pragma once

#include <string>

// Lines of text, ending with a line break: the program's version, then one line per library with
// the version it was compiled against and, where the library can tell, the one it runs with.
std::string VersionText();
