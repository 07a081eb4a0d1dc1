// MireKeyPressed on linux: only a terminal has keystrokes.
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include "mire_runtime.h"
#include "test_support.h"

namespace {

// Puts `fd` in place of standard input while it lives.
class StandardInput {
  public:
    explicit StandardInput(int fd) : saved_(dup(STDIN_FILENO)) { dup2(fd, STDIN_FILENO); }
    ~StandardInput() {
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }
    StandardInput(const StandardInput&) = delete;
    StandardInput& operator=(const StandardInput&) = delete;

  private:
    int saved_;
};

// A file or /dev/null always polls "ready"; a pipe with bytes in it is no console either.
TEST(Console, InputThatIsNoTerminalHasNoKeystrokes) {
    const int null = open("/dev/null", O_RDONLY);
    ASSERT_GE(null, 0);
    {
        StandardInput in(null);
        EXPECT_EQ(MireKeyPressed(), 0);
    }
    close(null);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ASSERT_EQ(write(pipeEnds[1], "x", 1), 1);
    {
        StandardInput in(pipeEnds[0]);
        EXPECT_EQ(MireKeyPressed(), 0);
    }
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

// A terminal in raw mode: a key typed is waiting until it is read.
TEST(Console, KeyWaitingOnATerminal) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    termios mode;
    ASSERT_EQ(tcgetattr(terminal, &mode), 0);
    cfmakeraw(&mode);
    ASSERT_EQ(tcsetattr(terminal, TCSANOW, &mode), 0);
    {
        StandardInput in(terminal);
        EXPECT_EQ(MireKeyPressed(), 0);
        ASSERT_EQ(write(master, "k", 1), 1);
        int pressed = 0;
        for (int i = 0; i < 200 && pressed == 0; ++i) {
            pressed = MireKeyPressed();
            if (pressed == 0) usleep(5000);
        }
        EXPECT_EQ(pressed, 1);
        char key;
        ASSERT_EQ(read(STDIN_FILENO, &key, 1), 1);
        EXPECT_EQ(MireKeyPressed(), 0);
    }
    close(terminal);
    close(master);
}

}  // namespace
