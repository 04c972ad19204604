#pragma once

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace TestSupport {

// A pseudo-terminal of a given size: what is drawn on it is read back raw,
// each "\n" as the "\r\n" the terminal is sent.
class PseudoTerminal {
public:
    explicit PseudoTerminal(unsigned short columns, unsigned short rows = 24)
    {
        winsize size{rows, columns, 0, 0};
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0)
            throw std::runtime_error("openpty");
        fcntl(master, F_SETFL, O_NONBLOCK);
        stream = fdopen(slave, "w");
    }
    ~PseudoTerminal()
    {
        std::fclose(stream);
        close(master);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    std::FILE* Stream() { return stream; }
    void Resize(unsigned short columns, unsigned short rows = 24)
    {
        winsize size{rows, columns, 0, 0};
        ioctl(master, TIOCSWINSZ, &size);
    }
    std::string Drawn()
    {
        std::string text;
        char buffer[4096];
        for (ssize_t count; (count = read(master, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(count));
        return text;
    }

private:
    int master = -1;
    int slave = -1;
    std::FILE* stream = nullptr;
};

}  // namespace TestSupport
