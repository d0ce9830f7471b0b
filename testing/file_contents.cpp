/*
 * Copies the file's stream buffer into a string, in binary mode.
 */
#include "testing/file_contents.h"

#include <fstream>
#include <sstream>

std::string FileContents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}
