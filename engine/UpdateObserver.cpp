#include "UpdateObserver.h"

const char* RefusalReplyName(RefusedRequest request)
{
    switch (request) {
    case RefusedRequest::Erase:
        return "CAckErase";
    case RefusedRequest::TransferBegin:
        return "CAckXfrBegin";
    case RefusedRequest::TransferData:
        return "CAckXfrData";
    case RefusedRequest::TransferEnd:
        return "CAckXfrEnd";
    case RefusedRequest::None:
        break;
    }
    return "";
}
