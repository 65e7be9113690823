// The baseline to beat: the vocabulary loaded the literal way, a counting pass and a
// reading pass with std::getline, and three std::strings per line.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace kestrino::bench {

struct reference_vocabulary {
    std::vector<std::string> line, half1, half2;
    int numoflines = 0;
};

inline bool reference_load(reference_vocabulary &v) {
    std::ifstream doc("dane.txt");
    if (!doc)
        return false;
    std::string proznia;
    v.numoflines = 0;
    while (!doc.eof()) {
        std::getline(doc, proznia);
        ++v.numoflines;
    }
    doc.close();
    v.line.assign(static_cast<std::size_t>(v.numoflines), "");
    v.half1.assign(static_cast<std::size_t>(v.numoflines), "");
    v.half2.assign(static_cast<std::size_t>(v.numoflines), "");
    doc.open("dane.txt");
    for (std::size_t z = 0; z < v.line.size(); ++z) {
        std::getline(doc, v.line[z]);
        std::size_t comma = v.line[z].find(',');
        if (comma == std::string::npos) {
            v.half1[z] = v.line[z];
            v.half2[z] = v.line[z].substr(0, 99999);
        } else {
            v.half1[z] = v.line[z].substr(0, comma);
            v.half2[z] = v.line[z].substr(comma + 1, 99999);
        }
    }
    return true;
}

} // namespace kestrino::bench
