// The least a C++ console program costs to start and end: iostream, one line written,
// no locale set. Kestrino's start-up on a one-line dane.txt is measured against it.
#include <iostream>

int main() {
    std::cout << "Ile pyta\xe4 z rz\xa9"
                 "du ma by\x86 poprawnie ?: "
              << std::endl;
}
