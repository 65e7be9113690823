// Loaded with LD_PRELOAD into the program under test: every tcsetattr fails, as on a
// terminal that refuses the program's input mode.
#include <cerrno>
#include <termios.h>

extern "C" int tcsetattr(int, int, const struct termios *) {
    errno = EIO;
    return -1;
}
