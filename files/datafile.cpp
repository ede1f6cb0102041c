#include "files/datafile.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "core/curvefit.h"

namespace velmora {

namespace {
bool IsDataLine(const std::string& line) {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos) return false;
    auto digit = [&](std::size_t k) { return k < line.size() && line[k] >= '0' && line[k] <= '9'; };
    if (digit(i)) return true;
    if (line[i] == '.' && digit(i + 1)) return true;
    if (line[i] == '-' && (digit(i + 1) || (i + 1 < line.size() && line[i + 1] == '.' && digit(i + 2)))) return true;
    return false;
}

bool ParseLine(std::string line, DATATYPE& x, DATATYPE& y) {
    for (char& c : line)
        if (std::string("1234567890eEdD+-. ").find(c) == std::string::npos) c = ' ';
    char* end = nullptr;
    x = static_cast<DATATYPE>(std::strtod(line.c_str(), &end));
    if (end == line.c_str()) return false;
    const char* rest = end;
    y = static_cast<DATATYPE>(std::strtod(rest, &end));
    return end != rest;
}

int Pass(const std::string& path, bool store) {
    std::ifstream in(path);
    if (!in) return -1;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!IsDataLine(line)) continue;
        DATATYPE x, y;
        if (!ParseLine(line, x, y)) return -1;
        if (store) {
            if (n >= curveFit.capacity) break;
            curveFit.x()[n] = x;
            curveFit.y()[n] = y;
        }
        ++n;
    }
    return n;
}
}  // namespace

int ScanFile(const std::string& path) {
    curveFit.nFileColumns = 2;
    return Pass(path, false);
}

int ReadFile(const std::string& path) { return Pass(path, true); }

int WriteFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return 1;
    for (int i = 0; i < curveFit.nPoints; ++i)
        std::fprintf(f, "%g\t%g\n", double(curveFit.x()[i]), double(curveFit.y()[i]));
    return std::fclose(f) == 0 ? 0 : 1;
}

}  // namespace velmora
