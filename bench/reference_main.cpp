// The reference loader as a program of its own, for the whole-process comparison:
// loads dane.txt from the working directory and exits.
#include "reference_loader.hpp"

int main() {
    kestrino::bench::reference_vocabulary v;
    return kestrino::bench::reference_load(v) ? 0 : 1;
}
