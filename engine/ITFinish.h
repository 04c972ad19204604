#pragma once

// How the image-transfer client reports back to the engine (GUI thread).
class IITFinish {
public:
    virtual void ITProtocolFinished(bool ok) = 0;
    virtual ~IITFinish() = default;
};
