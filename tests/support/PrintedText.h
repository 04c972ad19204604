/*
 * Gives code that prints to a FILE* a growing memory buffer as its target, and hands back a copy
 * of the text printed so far.
 */
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace TestSupport {

// Everything printed to one stream, through a memory stream.
class PrintedText {
public:
    PrintedText() : stream(open_memstream(&buffer, &size)) {}
    ~PrintedText()
    {
        std::fclose(stream);
        std::free(buffer);
    }
    PrintedText(const PrintedText&) = delete;
    PrintedText& operator=(const PrintedText&) = delete;
    std::FILE* Stream() { return stream; }
    std::string Text()
    {
        // buffer and size are only brought up to date by a flush or a close.
        std::fflush(stream);
        return std::string(buffer, size);
    }

private:
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* stream;
};

}  // namespace TestSupport
