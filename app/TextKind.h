#pragma once

#include <string>

// What a text the engine or the transport shows is to the user. The engine
// reports everything through the same two calls, so the front ends tell
// errors and warnings (standard error, the log's "error" lines) from
// progress by their wording.
enum class TextKind { Info, Warning, Error };

TextKind ClassifyText(const std::string& text);
