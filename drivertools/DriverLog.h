#pragma once

#include "platform/setup/WideText.h"
#include "platform/text/PrintableText.h"

#include <functional>
#include <string>

namespace Dromund::DriverTools {

// The driver tools report every step as one printf-style line of at most 1024
// bytes. Wide-string arguments (std::wstring) go with %S and are written as
// UTF-8; a longer line is cut at a character boundary. String arguments come
// from outside (a caller's date, an INF file's lines, file names): their
// control characters and bytes that are no UTF-8 are written as \xNN, so
// that a step stays one line.
class CDriverLog {
public:
    static constexpr size_t kMaxLineBytes = 1024;
    using Sink = std::function<void(const std::string& line)>;

    explicit CDriverLog(Sink sink) : sink(std::move(sink)) {}

    // Lines go to the process's standard output, each ending in a newline
    // and flushed at once so they interleave correctly with a calling
    // installer's own output.
    static CDriverLog ToStandardOutput();

    template <class... Args>
    void Write(const char* format, const Args&... args)
    {
        WriteFormatted(format, Pass(Convert(args))...);
    }

private:
    template <class T>
    static const T& Convert(const T& value)
    {
        return value;
    }
    static std::string Convert(const std::wstring& text)
    {
        return Platform::PrintableText(Platform::Setup::ToUtf8(text));
    }
    static std::string Convert(const std::string& text) { return Platform::PrintableText(text); }

    template <class T>
    static T Pass(const T& value)
    {
        return value;
    }
    static const char* Pass(const std::string& text) { return text.c_str(); }
    static const char* Pass(const char* text) { return text; }

    void WriteFormatted(const char* format, ...);

    Sink sink;
};

}  // namespace Dromund::DriverTools
